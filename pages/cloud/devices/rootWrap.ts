// Handing a pair's archive root to a device: sealed to the device's public
// key with a fresh ephemeral ECDH key pair, under a context that names the
// pair, the account, the device and both keys.
import { toBase64Url } from '../../shared';
import { decodeCanonical, deriveKey, importPublicKey, newKeyPair, open, seal, sharedBits } from '../seal';
import { deviceKey } from './identity';
import type { CloudDevice } from './profile';

export const MSG_INVALID_ARCHIVE_KEY = 'Invalid archive key.';
/** The longest sealed root an approved device opens. */
export const WRAPPED_LONGEST = 80;

export interface WrapTarget {
  account: string;
  id: string;
  publicKey: string;
}

export interface WrappedRoot {
  publicKey: string;
  cipher: string;
}

const context = (pair: string, target: WrapTarget, ephemeral: string) => ['device-wrap', pair, target.account, target.id, target.publicKey, ephemeral];

async function wrapKey(privateKey: CryptoKey, publicKey: string, ctx: string[]): Promise<CryptoKey> {
  const bits = await sharedBits(privateKey, await importPublicKey(publicKey));
  try {
    return await deriveKey(bits, ctx);
  } finally {
    bits.fill(0);
  }
}

/** The root sealed to `target`, as `approve` sends it. */
export async function wrapRoot(root: string, pair: string, target: WrapTarget): Promise<WrappedRoot> {
  const rootBytes = decodeCanonical(root, 32);
  try {
    const ephemeral = await newKeyPair();
    const ctx = context(pair, target, ephemeral.publicKey);
    const key = await wrapKey(ephemeral.privateKey, target.publicKey, ctx);
    return { publicKey: ephemeral.publicKey, cipher: await seal(key, rootBytes, ctx) };
  } finally {
    rootBytes.fill(0);
  }
}

/** The root a trusted device sealed to this one; "Invalid archive key." unless it is 32 bytes. */
export async function unwrapRoot(wrapped: WrappedRoot, pair: string, account: string, device: CloudDevice): Promise<string> {
  const ctx = context(pair, { account, id: device.id, publicKey: device.publicKey }, wrapped.publicKey);
  const key = await wrapKey(await deviceKey(device), wrapped.publicKey, ctx);
  const root = await open(key, wrapped.cipher, ctx, WRAPPED_LONGEST);
  try {
    if (root.length !== 32) throw new Error(MSG_INVALID_ARCHIVE_KEY);
    return toBase64Url(root);
  } finally {
    root.fill(0);
  }
}

