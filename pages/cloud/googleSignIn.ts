// Google sign-in by PKCE. In the desktop program the host runs the browser
// part (`cloud_google_login`: the owner's own browser and a loopback return);
// in a plain browser a pop-up goes to the auth service and the small
// auth-callback page hands the code back over a broadcast channel named for
// this sign-in. Either way only this page ever holds the code verifier.
import { hostBridge, isPlainObject, toBase64Url, type HostBridge } from '../shared';
import { CALLBACK_PAGE, CALLBACK_PATH_PREFIX, OAUTH_CHANNEL_PREFIX } from './authCallback';
import { notConfigured } from './error';
import type { CloudAccount, SessionRecord } from './session';

export const MSG_POPUP_BLOCKED = 'Allow Pomu to open the sign-in window, then try again.';
export const MSG_GOOGLE_UNFINISHED = 'Google sign-in did not finish. Try again.';
export const MSG_SIGN_IN_TIMED_OUT = 'Sign-in timed out. Try again.';
export const GOOGLE_WAIT_MS = 180_000;

/** An authorization code as the service hands them out. */
export const isAuthCode = (v: unknown): v is string => typeof v === 'string' && /^[A-Za-z0-9_-]{1,160}$/.test(v);

/** 32 random bytes in base64url: 43 characters. */
export function randomToken(): string {
  return toBase64Url(crypto.getRandomValues(new Uint8Array(32)));
}

/** The S256 challenge of a verifier. */
export async function pkceChallenge(verifier: string): Promise<string> {
  return toBase64Url(new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier))));
}

/** The auth service's authorize address for this sign-in. */
export function authorizeAddress(auth: string, redirectTo: string, challenge: string): string {
  const query = new URLSearchParams({ provider: 'google', redirect_to: redirectTo, code_challenge: challenge, code_challenge_method: 's256' });
  return `${auth}/auth/v1/authorize?${query}`;
}

export interface GoogleSignInOptions {
  /** The host bridge; null for a plain browser. Defaults to the page's. */
  bridge?: HostBridge | null;
  /** The window that opens the pop-up and whose origin receives the callback. */
  win?: Window;
  waitMs?: number;
}

export async function signInWithGoogle(account: CloudAccount, options: GoogleSignInOptions = {}): Promise<SessionRecord> {
  const settings = account.service.settings;
  if (!settings) throw notConfigured();
  const bridge = options.bridge === undefined ? hostBridge() : options.bridge;
  const verifier = randomToken();
  const nonce = randomToken();
  // The pop-up must open within the click, before anything is awaited.
  let popup: Window | null = null;
  const win = options.win ?? globalThis.window;
  if (!bridge) {
    popup = win.open('', '_blank');
    if (!popup) throw new Error(MSG_POPUP_BLOCKED);
    popup.opener = null;
  }
  try {
    const challenge = await pkceChallenge(verifier);
    let code: string;
    if (bridge) {
      const answer = await bridge.invoke<unknown>('cloud_google_login', { challenge, nonce, providerOrigin: settings.auth });
      if (!isAuthCode(answer)) throw new Error(MSG_GOOGLE_UNFINISHED);
      code = answer;
    } else {
      const redirect = `${win.location.origin}${CALLBACK_PATH_PREFIX}${nonce}${CALLBACK_PAGE}`;
      code = await waitForCallback(nonce, options.waitMs ?? GOOGLE_WAIT_MS, () => {
        popup!.location.href = authorizeAddress(settings.auth, redirect, challenge);
      });
    }
    const response = await account.authRequest('/token?grant_type=pkce', { body: { auth_code: code, code_verifier: verifier } });
    return await account.storeTokens(response, '');
  } catch (e) {
    if (popup && !popup.closed) popup.close();
    throw e;
  }
}

/** Listens on this sign-in's channel, then `start`s the browser part; the first message decides. */
function waitForCallback(nonce: string, waitMs: number, start: () => void): Promise<string> {
  const channel = new BroadcastChannel(OAUTH_CHANNEL_PREFIX + nonce);
  return new Promise<string>((resolve, reject) => {
    const finish = (settle: () => void) => {
      clearTimeout(timer);
      channel.close();
      settle();
    };
    const timer = setTimeout(() => finish(() => reject(new Error(MSG_SIGN_IN_TIMED_OUT))), waitMs);
    channel.onmessage = (e: MessageEvent) => {
      const code = isPlainObject(e.data) ? e.data.code : undefined;
      finish(() => (isAuthCode(code) ? resolve(code) : reject(new Error(MSG_GOOGLE_UNFINISHED))));
    };
    try {
      start();
    } catch (err) {
      finish(() => reject(err));
    }
  });
}
