// A device's identity: a random id and credential and an ECDH P-256 key
// pair. With a host to seal it, the private key is made exportable once, so
// that its PKCS #8 form can be kept sealed (the web view's own store would
// otherwise hold it under no key of the owner's); without one it is made
// non-extractable and kept as a key object. Either way every use imports or
// takes a key that cannot be exported.
import { toBase64Url } from '../../shared';
import { decodeCanonical, importPrivateKey, newExportableKeyPair, newKeyPair, newSecret32 } from '../seal';
import type { CloudDevice } from './profile';

/** A new identity; `sealed` when the host will seal its secrets. */
export async function newDevice(sealed: boolean): Promise<CloudDevice> {
  const id = crypto.randomUUID();
  const credential = newSecret32();
  if (!sealed) {
    const { publicKey, privateKey } = await newKeyPair();
    return { id, credential, publicKey, privateKey };
  }
  const { publicKey, pkcs8 } = await newExportableKeyPair();
  try {
    return { id, credential, publicKey, privateKey: toBase64Url(pkcs8) };
  } finally {
    pkcs8.fill(0);
  }
}

/** The device's private key as a key object that cannot be exported. */
export async function deviceKey(device: CloudDevice): Promise<CryptoKey> {
  if (typeof device.privateKey !== 'string') return device.privateKey;
  const pkcs8 = decodeCanonical(device.privateKey);
  try {
    return await importPrivateKey(pkcs8);
  } finally {
    pkcs8.fill(0);
  }
}
