// ES256 tokens the way the hosted auth service issues them: a P-256 key with
// a key id, the public half published as a JSON Web Key Set. Keys can be
// rotated so a verifier's "unknown key id, fetch the set again" path is testable.
import { createPrivateKey, createPublicKey, generateKeyPairSync, randomUUID, sign, verify, type JsonWebKey, type KeyObject } from 'node:crypto';

export interface SigningKey {
  kid: string;
  privateKey: KeyObject;
  publicKey: KeyObject;
}

export type VerifyKey = Pick<SigningKey, 'kid' | 'publicKey'>;

export interface PublicJwk {
  kty: string;
  crv: string;
  x: string;
  y: string;
  kid: string;
  alg: 'ES256';
  use: 'sig';
  key_ops: ['verify'];
}

export function newSigningKey(): SigningKey {
  const { privateKey, publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
  return { kid: randomUUID(), privateKey, publicKey };
}

/** A signing key as JSON (its private half included), for the stand-in's state folder. */
export interface SavedKey {
  kid: string;
  jwk: JsonWebKey;
}

export const saveSigningKey = (key: SigningKey): SavedKey => ({ kid: key.kid, jwk: key.privateKey.export({ format: 'jwk' }) });

export function loadSigningKey(saved: SavedKey): SigningKey {
  const privateKey = createPrivateKey({ key: saved.jwk, format: 'jwk' });
  return { kid: saved.kid, privateKey, publicKey: createPublicKey(privateKey) };
}

export function publicJwk(key: SigningKey): PublicJwk {
  const jwk = key.publicKey.export({ format: 'jwk' });
  return {
    kty: String(jwk.kty),
    crv: String(jwk.crv),
    x: String(jwk.x),
    y: String(jwk.y),
    kid: key.kid,
    alg: 'ES256',
    use: 'sig',
    key_ops: ['verify'],
  };
}

const b64 = (data: string | Buffer): string => Buffer.from(data).toString('base64url');

/** A compact JWS: header {alg, kid, typ}, the claims, an ES256 signature in the JOSE (r‖s) form. */
export function signJwt(claims: Record<string, unknown>, key: SigningKey): string {
  const head = b64(JSON.stringify({ alg: 'ES256', kid: key.kid, typ: 'JWT' }));
  const body = b64(JSON.stringify(claims));
  const sig = sign('sha256', Buffer.from(`${head}.${body}`), { key: key.privateKey, dsaEncoding: 'ieee-p1363' });
  return `${head}.${body}.${b64(sig)}`;
}

/**
 * The claims of a token signed by one of `keys` (chosen by its `kid`), or null
 * for anything else: malformed, another algorithm, unknown key, bad signature.
 * Expiry and issuer are the caller's checks.
 */
export function verifyJwt(token: string, keys: readonly VerifyKey[]): Record<string, unknown> | null {
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  const [head, body, sig] = parts as [string, string, string];
  try {
    const header = JSON.parse(Buffer.from(head, 'base64url').toString('utf8')) as { alg?: unknown; kid?: unknown };
    if (header.alg !== 'ES256') return null;
    const key = keys.find((k) => k.kid === header.kid);
    if (!key) return null;
    const ok = verify('sha256', Buffer.from(`${head}.${body}`), { key: key.publicKey, dsaEncoding: 'ieee-p1363' }, Buffer.from(sig, 'base64url'));
    if (!ok) return null;
    const claims: unknown = JSON.parse(Buffer.from(body, 'base64url').toString('utf8'));
    return claims !== null && typeof claims === 'object' && !Array.isArray(claims) ? (claims as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** A verifier's view: check a token against a published key set (what a relay does). */
export function verifyWithJwks(token: string, jwks: { keys: PublicJwk[] }): Record<string, unknown> | null {
  const keys = jwks.keys.map((jwk) => ({ kid: jwk.kid, publicKey: createPublicKey({ key: { ...jwk }, format: 'jwk' }) }));
  return verifyJwt(token, keys);
}
