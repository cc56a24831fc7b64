// What the auth-callback page makes of the address the auth service sent the
// pop-up back to: the sign-in's nonce from the path and the code, when the
// query carries exactly one.

export const OAUTH_CHANNEL_PREFIX = 'nibbo-oauth.';
export const CALLBACK_PATH_PREFIX = '/nibbo-auth/';
export const CALLBACK_PAGE = '/auth-callback.html';

export interface CallbackReading {
  /** The nonce when the path is a valid return path, else null. */
  nonce: string | null;
  /** The code when there is exactly one, else null. */
  code: string | null;
}

export const CALLBACK_TEXTS = {
  working: { title: 'Finishing sign-in…', message: 'This tab will close when the response is sent to Pomu.' },
  complete: { title: 'Google step complete', message: 'You can close this tab. Pomu is finishing your sign-in.' },
  unfinished: { title: 'Sign-in did not finish', message: 'Close this tab and try again in Pomu.' },
  expired: { title: 'Sign-in link expired', message: 'Close this tab and start again in Pomu.' },
} as const;

export function readCallback(pathname: string, search: string): CallbackReading {
  const match = /^\/nibbo-auth\/([A-Za-z0-9_-]{43})\/auth-callback\.html$/.exec(pathname);
  const codes = new URLSearchParams(search).getAll('code');
  return { nonce: match ? match[1]! : null, code: codes.length === 1 ? codes[0]! : null };
}

export function callbackOutcome(reading: CallbackReading): keyof typeof CALLBACK_TEXTS {
  if (!reading.nonce) return 'expired';
  return reading.code !== null ? 'complete' : 'unfinished';
}
