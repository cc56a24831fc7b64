// The check run before a service is saved: the auth project answers its
// settings for this key, and the relay answers an unsigned status call the way
// only a ready relay does. Both requests start together.
import type { ServiceSettings } from './serviceSettings';

export const MSG_AUTH_REFUSED = 'Supabase did not accept this project and publishable key.';
export const MSG_RELAY_NOT_READY = 'This Worker is not ready for Pomu. Follow the relay setup instructions.';
export const MSG_NO_SIGN_IN = 'Enable Google or email sign-in in Supabase first.';
export const SERVICE_TEST_TIMEOUT_MS = 12_000;

export interface SignInMethods {
  google: boolean;
  email: boolean;
}

export interface ServiceTestOptions {
  fetch?: typeof fetch;
  timeoutMs?: number;
}

async function jsonOf(res: Response): Promise<unknown> {
  try {
    return JSON.parse(await res.text());
  } catch {
    return null;
  }
}

const member = (v: unknown, name: string): unknown =>
  v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>)[name] : undefined;

/** The sign-in methods the auth project has on; fails with the first thing not ready (or the transport's own failure). */
export async function testService(settings: ServiceSettings, options: ServiceTestOptions = {}): Promise<SignInMethods> {
  const doFetch = options.fetch ?? globalThis.fetch.bind(globalThis);
  const timeout = options.timeoutMs ?? SERVICE_TEST_TIMEOUT_MS;
  const common: RequestInit = { cache: 'no-store', redirect: 'error', credentials: 'omit' };
  const authCall = doFetch(`${settings.auth}/auth/v1/settings`, {
    ...common,
    method: 'GET',
    headers: { apikey: settings.key },
    signal: AbortSignal.timeout(timeout),
  }).then(async (res) => ({ res, body: await jsonOf(res) }));
  const relayCall = doFetch(`${settings.relay}/v2/status`, {
    ...common,
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: '{}',
    signal: AbortSignal.timeout(timeout),
  }).then(async (res) => ({ res, body: await jsonOf(res) }));
  // Settle both before deciding, so a late failure never surfaces unhandled.
  const [auth, relay] = await Promise.allSettled([authCall, relayCall]);
  if (auth.status === 'rejected') throw auth.reason;
  if (relay.status === 'rejected') throw relay.reason;
  if (!auth.value.res.ok) throw new Error(MSG_AUTH_REFUSED);
  if (relay.value.res.status !== 401 || member(relay.value.body, 'error') !== 'sign_in_required') throw new Error(MSG_RELAY_NOT_READY);
  const external = member(auth.value.body, 'external');
  const google = member(external, 'google') === true;
  const email = member(external, 'email') === true;
  if (!google && !email) throw new Error(MSG_NO_SIGN_IN);
  return { google, email };
}
