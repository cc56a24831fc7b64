// Time-based authenticators (TOTP) on the account: finding the verified one,
// enrolling a new one (clearing abandoned attempts first), and the check that
// gives the session a fresh `mfa` time for the relay calls that need one.
import { isPlainObject } from '../shared';
import { CloudError, signInRequired } from './error';
import { SESSION_LOCK, withLock } from './locks';
import type { CloudAccount, SessionRecord } from './session';

/** Names earlier versions of the program gave their factors; unverified ones are leftovers. */
export const OWN_FACTOR_NAMES: readonly string[] = ['Pomu', 'Tandrel', 'Nibbo'];
export const FACTOR_NAME = 'Pomu';
export const QR_MAX_CHARS = 128_000;
export const SVG_DATA_PREFIX = 'data:image/svg+xml;charset=utf-8,';

export interface Enrolment {
  id: string;
  /** Present for a new factor: the secret to type, and the QR picture's address when there is a usable one. */
  secret?: string;
  qr?: string | null;
}

interface FactorEntry {
  id: string;
  factor_type: unknown;
  status: unknown;
  friendly_name: unknown;
}

function factorsOf(user: unknown): FactorEntry[] {
  const list = isPlainObject(user) && Array.isArray(user.factors) ? user.factors : [];
  return list.filter((f): f is FactorEntry => isPlainObject(f) && typeof f.id === 'string' && f.id !== '');
}

const verifiedTotp = (factors: FactorEntry[]) => factors.find((f) => f.factor_type === 'totp' && f.status === 'verified');

/** The address of the QR picture when `qr` is an SVG document of sane size, else null. */
export function qrAddress(qr: unknown): string | null {
  if (typeof qr !== 'string' || qr.length > QR_MAX_CHARS) return null;
  const svg = /^\s*(<\?xml[^>]*\?>\s*)?<svg[\s>][\s\S]*<\/svg>\s*$/;
  return svg.test(qr) ? SVG_DATA_PREFIX + encodeURIComponent(qr) : null;
}

/** The id of the account's verified TOTP factor, or null. */
export async function verifiedAuthenticator(account: CloudAccount): Promise<string | null> {
  const session = await account.fresh();
  const user = await account.authRequest('/user', { method: 'GET', token: session.access });
  return verifiedTotp(factorsOf(user))?.id ?? null;
}

export async function enrolAuthenticator(account: CloudAccount): Promise<Enrolment> {
  const session = await account.fresh();
  const factors = factorsOf(await account.authRequest('/user', { method: 'GET', token: session.access }));
  const verified = verifiedTotp(factors);
  if (verified) return { id: verified.id };
  for (const f of factors) {
    if (f.factor_type === 'totp' && f.status === 'unverified' && OWN_FACTOR_NAMES.includes(String(f.friendly_name))) {
      await account.authRequest(`/factors/${encodeURIComponent(f.id)}`, { method: 'DELETE', token: session.access });
    }
  }
  const made = await account.authRequest('/factors', {
    token: session.access,
    body: { factor_type: 'totp', friendly_name: FACTOR_NAME, issuer: FACTOR_NAME },
  });
  const m = isPlainObject(made) ? made : {};
  const totp = isPlainObject(m.totp) ? m.totp : {};
  if (typeof m.id !== 'string' || m.id === '' || typeof totp.secret !== 'string') throw new CloudError('sign_in_failed', 502);
  return { id: m.id, secret: totp.secret, qr: qrAddress(totp.qr_code) };
}

/** Checks a six-digit code of factor `id`; the session then carries the check's time in `mfa`. */
export async function verifyAuthenticator(account: CloudAccount, id: string, code: string): Promise<SessionRecord> {
  await account.fresh();
  return withLock(SESSION_LOCK, async () => {
    const session = account.current();
    if (!session) throw signInRequired();
    const path = `/factors/${encodeURIComponent(id)}`;
    const challenge = await account.authRequest(`${path}/challenge`, { token: session.access, body: {} });
    const challengeId = isPlainObject(challenge) ? challenge.id : undefined;
    const response = await account.authRequest(`${path}/verify`, {
      token: session.access,
      body: { challenge_id: challengeId, code: code.trim() },
    });
    if (account.current()?.refresh !== session.refresh) throw signInRequired();
    return account.storeTokens(response, session.email, session);
  }, account.lockManager);
}
