// A legacy pair's keys, derived from its shared secret with HKDF-SHA-256:
// the room id and one AES-GCM key per direction, each direction's messages
// bound to the room and the direction's name. DOM-free.
import { fromBase64Url, toBase64Url, toHex, type PairRole } from '../../shared';
import { LEGACY_SECRET } from './legacyPair';

export const MSG_BAD_LEGACY_SECRET = 'The protected pairing key is invalid.';
/** The longest encrypted body taken from the room. */
export const LEGACY_BODY_LONGEST = 6000;

export type Direction = 'a2b' | 'b2a';

export interface LegacyKeys {
  room: string;
  sending: Direction;
  receiving: Direction;
  keys: Record<Direction, CryptoKey>;
}

const utf8 = (s: string): Uint8Array<ArrayBuffer> => new TextEncoder().encode(s);
const SALT = utf8('nibbo-link-v2');

export const sendingDirection = (role: PairRole): Direction => (role === 'a' ? 'a2b' : 'b2a');

export async function deriveLegacyKeys(secret: string, role: PairRole): Promise<LegacyKeys> {
  if (!LEGACY_SECRET.test(secret)) throw new Error(MSG_BAD_LEGACY_SECRET);
  const ikm = new Uint8Array(fromBase64Url(secret));
  const base = await crypto.subtle.importKey('raw', ikm, 'HKDF', false, ['deriveBits', 'deriveKey']);
  ikm.fill(0);
  const hkdf = (info: string) => ({ name: 'HKDF', hash: 'SHA-256', salt: SALT, info: utf8(info) });
  const room = toHex(new Uint8Array(await crypto.subtle.deriveBits(hkdf('room'), base, 128)));
  const key = (d: Direction) => crypto.subtle.deriveKey(hkdf(`key:${d}`), base, { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  const sending = sendingDirection(role);
  return { room, sending, receiving: sending === 'a2b' ? 'b2a' : 'a2b', keys: { a2b: await key('a2b'), b2a: await key('b2a') } };
}

const aad = (room: string, d: Direction) => utf8(`${room}|${d}`);

/** The body sealed in direction `d`: base64url of the IV, the ciphertext and its tag. */
export async function sealBody(k: LegacyKeys, d: Direction, body: object): Promise<string> {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const ct = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: aad(k.room, d) }, k.keys[d], utf8(JSON.stringify(body))));
  const out = new Uint8Array(12 + ct.length);
  out.set(iv);
  out.set(ct, 12);
  return toBase64Url(out);
}

/** The body opened in direction `d`, or null when it does not open or is no JSON object. */
export async function openBody(k: LegacyKeys, d: Direction, text: unknown): Promise<Record<string, unknown> | null> {
  if (typeof text !== 'string' || text.length > LEGACY_BODY_LONGEST || !/^[A-Za-z0-9_-]+$/.test(text)) return null;
  try {
    const bytes = new Uint8Array(fromBase64Url(text));
    if (bytes.length < 12 + 16) return null;
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: bytes.subarray(0, 12), additionalData: aad(k.room, d) }, k.keys[d], bytes.subarray(12));
    const v: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain));
    return typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}
