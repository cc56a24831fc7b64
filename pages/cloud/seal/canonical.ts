// The encodings every cloud record uses: base64url without padding, read
// only in its one canonical form, and the context label that binds each key
// and seal to what it is for. DOM-free.
import { toBase64Url } from '../../shared';

export const MSG_INVALID_ENCODED = 'Invalid encoded data.';

/** 32 bytes: 42 characters and a last one that carries no stray bits. */
const SECRET32 = /^[A-Za-z0-9_-]{42}[AEIMQUYcgkosw048]$/;

const DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
const DIGIT_OF = new Int8Array(128).fill(-1);
for (let i = 0; i < DIGITS.length; i++) DIGIT_OF[DIGITS.charCodeAt(i)] = i;

/**
 * The bytes of `text`, which must be non-empty base64url without padding,
 * `length` bytes long when a length is given, and the very text those bytes
 * encode to (no stray bits); otherwise "Invalid encoded data.". Decoded in
 * one pass: every sealed record is read through here.
 */
export function decodeCanonical(text: unknown, length?: number): Uint8Array<ArrayBuffer> {
  if (typeof text !== 'string' || text.length === 0 || text.length % 4 === 1) throw new Error(MSG_INVALID_ENCODED);
  const bytes = new Uint8Array((text.length * 3) >> 2);
  let acc = 0;
  let bits = 0;
  let j = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    const d = c < 128 ? DIGIT_OF[c]! : -1;
    if (d < 0) throw new Error(MSG_INVALID_ENCODED);
    acc = ((acc & 0xff) << 6) | d;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes[j++] = (acc >> bits) & 0xff;
    }
  }
  // Bits left over past the last byte must be zero, or another text gives the same bytes.
  if ((acc & ((1 << bits) - 1)) !== 0 || (length !== undefined && bytes.length !== length)) throw new Error(MSG_INVALID_ENCODED);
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
