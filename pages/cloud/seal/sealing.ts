// The cloud sealing operations, the one module that holds Web Crypto keys
// for the cloud records: HKDF-SHA-256 keys (one per purpose, never
// extractable), AES-256-GCM seals with a fresh IV each, and the ECDH P-256
// agreement that hands a pair's root to a device. No key material is
// logged or thrown in a message. DOM-free.
import { toBase64Url } from '../../shared';
import { MSG_INVALID_ENCODED, contextLabel, decodeCanonical, type ContextPart } from './canonical';

export const MSG_INVALID_ENCRYPTED = 'Invalid encrypted data.';
/** The longest sealed record text `openRecord` takes unless told otherwise. */
export const RECORD_LONGEST = 400_000;
const IV_BYTES = 12;
const TAG_BYTES = 16;
const SALT = /* @__PURE__ */ new TextEncoder().encode('nibbo-cloud-v1');

const subtle = () => globalThis.crypto.subtle;

async function hkdfBits(input: Uint8Array<ArrayBuffer>, context: readonly ContextPart[]): Promise<ArrayBuffer> {
  const base = await subtle().importKey('raw', input, 'HKDF', false, ['deriveBits']);
  return subtle().deriveBits({ name: 'HKDF', hash: 'SHA-256', salt: SALT, info: contextLabel(context) }, base, 256);
}

/** The AES-256-GCM key for `context` derived from `input` (non-extractable, encrypt and decrypt). */
export async function deriveKey(input: Uint8Array<ArrayBuffer>, context: readonly ContextPart[]): Promise<CryptoKey> {
  const base = await subtle().importKey('raw', input, 'HKDF', false, ['deriveKey']);
  return subtle().deriveKey(
    { name: 'HKDF', hash: 'SHA-256', salt: SALT, info: contextLabel(context) },
    base,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** 256 bits derived from `input` for `context`, as 43 base64url characters. */
export async function deriveProof(input: Uint8Array<ArrayBuffer>, context: readonly ContextPart[]): Promise<string> {
  const bits = new Uint8Array(await hkdfBits(input, context));
  try {
    return toBase64Url(bits);
  } finally {
    bits.fill(0);
  }
}

/** base64url of a fresh IV, then the ciphertext and its tag; the context label is the additional data. */
export async function seal(
  key: CryptoKey,
  plain: Uint8Array<ArrayBuffer>,
  context: readonly ContextPart[],
  iv: Uint8Array<ArrayBuffer> = crypto.getRandomValues(new Uint8Array(IV_BYTES)),
): Promise<string> {
  const sealed = new Uint8Array(await subtle().encrypt({ name: 'AES-GCM', iv, additionalData: contextLabel(context), tagLength: 128 }, key, plain));
  const out = new Uint8Array(IV_BYTES + sealed.length);
  out.set(iv);
  out.set(sealed, IV_BYTES);
  return toBase64Url(out);
}

/** The plaintext of a sealed text of at most `longest` characters; "Invalid encrypted data." for anything else. */
export async function open(key: CryptoKey, text: unknown, context: readonly ContextPart[], longest: number): Promise<Uint8Array<ArrayBuffer>> {
  if (typeof text !== 'string' || text.length > longest) throw new Error(MSG_INVALID_ENCRYPTED);
  const bytes = decodeCanonical(text);
  if (bytes.length < IV_BYTES + TAG_BYTES) throw new Error(MSG_INVALID_ENCRYPTED);
  try {
    return new Uint8Array(
      await subtle().decrypt(
        { name: 'AES-GCM', iv: bytes.subarray(0, IV_BYTES), additionalData: contextLabel(context), tagLength: 128 },
        key,
        bytes.subarray(IV_BYTES),
      ),
    );
  } catch {
    throw new Error(MSG_INVALID_ENCRYPTED);
  }
}

/** Seals the UTF-8 JSON text of `record`. */
export function sealRecord(key: CryptoKey, record: object, context: readonly ContextPart[]): Promise<string> {
  return seal(key, new TextEncoder().encode(JSON.stringify(record)), context);
}

/** Opens a sealed record: strict UTF-8, JSON, and an object; "Invalid encrypted data." otherwise. */
export async function openRecord(key: CryptoKey, text: unknown, context: readonly ContextPart[], longest = RECORD_LONGEST): Promise<Record<string, unknown>> {
  const plain = await open(key, text, context, longest);
  let value: unknown;
  try {
    value = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain));
  } catch {
    throw new Error(MSG_INVALID_ENCRYPTED);
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new Error(MSG_INVALID_ENCRYPTED);
  return value as Record<string, unknown>;
}

// ---- ECDH P-256 ----

const ECDH = { name: 'ECDH', namedCurve: 'P-256' } as const;
const POINT_BYTES = 65;

/**
 * A device key pair. The private key is made extractable only so that its
 * PKCS #8 form can be sealed by the host once; every use imports it again
 * without export (`importPrivateKey`).
 */
export async function newExportableKeyPair(): Promise<{ publicKey: string; pkcs8: Uint8Array<ArrayBuffer> }> {
  const pair = (await subtle().generateKey(ECDH, true, ['deriveBits'])) as CryptoKeyPair;
  const raw = new Uint8Array(await subtle().exportKey('raw', pair.publicKey));
  return { publicKey: toBase64Url(raw), pkcs8: new Uint8Array(await subtle().exportKey('pkcs8', pair.privateKey)) };
}

/** A device key pair whose private key can never leave the platform. */
export async function newKeyPair(): Promise<{ publicKey: string; privateKey: CryptoKey }> {
  const pair = (await subtle().generateKey(ECDH, false, ['deriveBits'])) as CryptoKeyPair;
  return { publicKey: toBase64Url(new Uint8Array(await subtle().exportKey('raw', pair.publicKey))), privateKey: pair.privateKey };
}

/** The private key of a PKCS #8 form, not extractable, for deriving bits only. */
export function importPrivateKey(pkcs8: Uint8Array<ArrayBuffer>): Promise<CryptoKey> {
  return subtle().importKey('pkcs8', pkcs8, ECDH, false, ['deriveBits']);
}

/** A raw public point (65 bytes, canonical base64url) as a key; "Invalid encoded data." otherwise. */
export async function importPublicKey(text: unknown): Promise<CryptoKey> {
  const raw = decodeCanonical(text, POINT_BYTES);
  try {
    return await subtle().importKey('raw', raw, ECDH, false, []);
  } catch {
    throw new Error(MSG_INVALID_ENCODED);
  }
}

/** The 256 shared bits of an ECDH agreement; the caller wipes them. */
export async function sharedBits(privateKey: CryptoKey, publicKey: CryptoKey): Promise<Uint8Array<ArrayBuffer>> {
  return new Uint8Array(await subtle().deriveBits({ name: 'ECDH', public: publicKey }, privateKey, 256));
}

/** SHA-256 of `bytes`. */
export async function sha256(bytes: Uint8Array<ArrayBuffer>): Promise<Uint8Array<ArrayBuffer>> {
  return new Uint8Array(await subtle().digest('SHA-256', bytes));
}
