// Byte encoders for share codes and ids.

const SLICE = 32768;

/** Base64url without padding; any length (converted in slices so no call's argument list overflows). */
export function toBase64Url(bytes: Uint8Array): string {
  let bin = '';
  for (let i = 0; i < bytes.length; i += SLICE) {
    bin += String.fromCharCode(...bytes.subarray(i, i + SLICE));
  }
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** The bytes of base64url (or plain base64) text, padded or not; throws on any other character. */
export function fromBase64Url(text: string): Uint8Array {
  const std = text.replace(/-/g, '+').replace(/_/g, '/');
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(std)) throw new Error('not base64');
  const body = std.replace(/=+$/, '');
  if (body.length % 4 === 1) throw new Error('not base64');
  const bin = atob(body + '='.repeat((4 - (body.length % 4)) % 4));
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

/** Two lower-case hex digits per byte. */
export function toHex(bytes: Uint8Array): string {
  let s = '';
  for (const b of bytes) s += b.toString(16).padStart(2, '0');
  return s;
}

/** 16 lower-case hex digits from the cryptographic random source. */
export function newId(): string {
  return toHex(crypto.getRandomValues(new Uint8Array(8)));
}
