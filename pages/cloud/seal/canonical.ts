// The encodings every cloud record uses: base64url without padding, read
// only in its one canonical form, and the context label that binds each key
// and seal to what it is for. DOM-free.
import { toBase64Url } from '../../shared';

export const MSG_INVALID_ENCODED = 'Invalid encoded data.';

const ALPHABET = /^[A-Za-z0-9_-]+$/;
/** 32 bytes: 42 characters and a last one that carries no stray bits. */
const SECRET32 = /^[A-Za-z0-9_-]{42}[AEIMQUYcgkosw048]$/;

/**
 * The bytes of `text`, which must be non-empty base64url without padding,
 * `length` bytes long when a length is given, and the very text those bytes
 * encode to (no stray bits); otherwise "Invalid encoded data.".
 */
export function decodeCanonical(text: unknown, length?: number): Uint8Array<ArrayBuffer> {
  if (typeof text !== 'string' || !ALPHABET.test(text) || text.length % 4 === 1) throw new Error(MSG_INVALID_ENCODED);
  const bin = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (text.length % 4)) % 4));
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  if ((length !== undefined && bytes.length !== length) || toBase64Url(bytes) !== text) throw new Error(MSG_INVALID_ENCODED);
  return bytes;
}

/** Whether `value` is a 32-byte secret text (43 canonical base64url characters). */
export function isSecret32(value: unknown): value is string {
  return typeof value === 'string' && SECRET32.test(value);
}

/** A fresh 32-byte secret text. */
export function newSecret32(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(32));
  try {
    return toBase64Url(bytes);
  } finally {
    bytes.fill(0);
  }
}

/** One part of a context: a text, or in one case a list of texts. */
export type ContextPart = string | readonly string[];

/** The UTF-8 bytes of ["nibbo-cloud-v1", ...parts] as compact JSON: the HKDF info and AES-GCM additional data. */
export function contextLabel(parts: readonly ContextPart[]): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(JSON.stringify(['nibbo-cloud-v1', ...parts]));
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

/** Whether `value` is a lower-case version-4 UUID. */
export function isUuid(value: unknown): value is string {
  return typeof value === 'string' && UUID.test(value);
}
