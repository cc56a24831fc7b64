// Access tokens are the auth service's JWTs, checked against the keys it
// publishes. The key set is cached per isolate and fetched again when a token
// names a key id it does not hold (no more than once every 5 s).
import { createRemoteJWKSet, errors as joseErrors, jwtVerify, type JWTPayload } from 'jose';
import { RelayError, errors } from './errors';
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
    throw new RelayError(503, 'auth_unavailable', 'The relay has no valid SUPABASE_URL.');
  }
  return base;
}

function recentTotp(payload: JWTPayload, nowS: number): boolean {
  if (payload['aal'] !== 'aal2') return false;
  const amr = payload['amr'];
  if (!Array.isArray(amr)) return false;
  return amr.some((entry: unknown) => {
    if (typeof entry !== 'object' || entry === null) return false;
    const { method, timestamp } = entry as { method?: unknown; timestamp?: unknown };
    return (
      (method === 'totp' || method === 'mfa/totp') &&
      typeof timestamp === 'number' &&
      timestamp <= nowS + 5 &&
      nowS - timestamp <= limits.mfaAgeS
    );
  });
}

export async function verifyToken(request: Request, supabaseUrl: string | undefined): Promise<Account> {
  const header = request.headers.get('Authorization') ?? '';
  const match = /^Bearer ([A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)$/.exec(header);
  if (!match) throw errors.signIn();
  const base = authBase(supabaseUrl);
  let payload: JWTPayload;
  try {
    ({ payload } = await jwtVerify(match[1]!, keySet(base), {
      issuer: `${base}/auth/v1`,
      audience: 'authenticated',
      algorithms: ['ES256', 'RS256'],
      clockTolerance: 5,
      requiredClaims: ['sub', 'exp'],
    }));
  } catch (e) {
    if (e instanceof joseErrors.JWTExpired) throw errors.signIn('The sign-in has expired.');
    if (e instanceof joseErrors.JOSEError && !(e instanceof joseErrors.JWKSTimeout)) throw errors.signIn();
    throw new RelayError(503, 'auth_unavailable', 'The relay could not reach the sign-in service.');
  }
  const sub = payload.sub ?? '';
  if (!accountId.test(sub)) throw errors.signIn();
  const email = typeof payload['email'] === 'string' ? payload['email'].trim().toLowerCase() : '';
  return { account: sub, email, recentMfa: recentTotp(payload, Math.floor(Date.now() / 1000)) };
}
