// Access tokens are the auth service's JWTs, checked against the keys it
// publishes. The key set is cached per isolate and fetched again when a token
// names a key id it does not hold (no more than once every 5 s).
import { createRemoteJWKSet, errors as joseErrors, jwtVerify, type JWTPayload } from 'jose';
import { errors, refusal } from './errors';
import { limits } from './limits';

export interface Account {
  account: string;
  email: string;
  recentMfa: boolean;
}

const keySets = new Map<string, ReturnType<typeof createRemoteJWKSet>>();

function keySet(authBase: string) {
  let set = keySets.get(authBase);
  if (!set) {
    set = createRemoteJWKSet(new URL(`${authBase}/auth/v1/.well-known/jwks.json`), {
      cacheMaxAge: 600_000,
      cooldownDuration: 5000,
      timeoutDuration: 5000,
    });
    keySets.set(authBase, set);
  }
  return set;
}

const accountId = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

export function authBase(supabaseUrl: string | undefined): string {
  const base = (supabaseUrl ?? '').trim().replace(/\/+$/, '');
  if (!/^https?:\/\/[^/]+$/.test(base)) {
    throw refusal('auth_unavailable', 'The relay has no valid SUPABASE_URL.');
  }
  return base;
}

// When the token's session last checked an authenticator (seconds), or 0.
function totpAt(payload: JWTPayload): number {
  if (payload['aal'] !== 'aal2') return 0;
  const amr = payload['amr'];
  if (!Array.isArray(amr)) return 0;
  let at = 0;
  for (const entry of amr as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { method, timestamp } = entry as { method?: unknown; timestamp?: unknown };
    if ((method === 'totp' || method === 'mfa/totp') && typeof timestamp === 'number') at = Math.max(at, timestamp);
  }
  return at;
}

interface Checked {
  account: string;
  email: string;
  exp: number;
  totpAt: number;
}

// Tokens already checked in this isolate, so a device's calls pay for the
// signature once per token rather than once per call.
const checked = new Map<string, Checked>();
const checkedMax = 5000;

function account(c: Checked, nowS: number): Account {
  const recentMfa = c.totpAt > 0 && c.totpAt <= nowS + 5 && nowS - c.totpAt <= limits.mfaAgeS;
  return { account: c.account, email: c.email, recentMfa };
}

export async function verifyToken(request: Request, supabaseUrl: string | undefined): Promise<Account> {
  const header = request.headers.get('Authorization') ?? '';
  const match = /^Bearer ([A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)$/.exec(header);
  if (!match) throw errors.signIn();
  const base = authBase(supabaseUrl);
  const nowS = Math.floor(Date.now() / 1000);
  const token = match[1]!;
  const known = checked.get(`${base} ${token}`);
  if (known) {
    if (known.exp + 5 > nowS) return account(known, nowS);
    checked.delete(`${base} ${token}`);
  }
  let payload: JWTPayload;
  try {
    ({ payload } = await jwtVerify(token, keySet(base), {
      issuer: `${base}/auth/v1`,
      audience: 'authenticated',
      algorithms: ['ES256', 'RS256'],
      clockTolerance: 5,
      requiredClaims: ['sub', 'exp'],
    }));
  } catch (e) {
    if (e instanceof joseErrors.JWTExpired) throw errors.signIn('The sign-in has expired.');
    if (e instanceof joseErrors.JOSEError && !(e instanceof joseErrors.JWKSTimeout)) throw errors.signIn();
    throw refusal('auth_unavailable', 'The relay could not reach the sign-in service.');
  }
  const sub = payload.sub ?? '';
  if (!accountId.test(sub)) throw errors.signIn();
  const email = typeof payload['email'] === 'string' ? payload['email'].trim().toLowerCase() : '';
  const c: Checked = { account: sub, email, exp: payload.exp!, totpAt: totpAt(payload) };
  if (checked.size >= checkedMax) checked.clear();
  checked.set(`${base} ${token}`, c);
  return account(c, nowS);
}
