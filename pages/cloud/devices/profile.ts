// The pair profile: what this computer knows of its cloud pair for one
// account on one relay, its stored form, and the reader that takes nothing
// stored on trust. DOM-free.
import { isPlainObject } from '../../shared';
import { decodeCanonical, isSecret32, isUuid } from '../seal';
import type { DeviceIdentity } from '../session';

export type Role = 'a' | 'b';

/** This computer's identity toward the relay. */
export interface CloudDevice extends DeviceIdentity {
  /** The raw P-256 public point, base64url (65 bytes). */
  publicKey: string;
  /**
   * The ECDH private key: a key object that cannot be exported (a page with
   * no host keeps it so in the database), or, in the desktop program, its
   * PKCS #8 form in base64url, which is stored only sealed by the host.
   */
  privateKey: CryptoKey | string;
}

export interface PairProfile {
  account: string;
  /** Null while a device registration is under way. */
  pair: string | null;
  role: Role | null;
  /** The archive root, a 32-byte secret text; only trusted devices hold it. */
  root?: string;
  device?: CloudDevice;
  /** This device holds the root and is active. */
  trusted: boolean;
  /** False while the partner has not joined; absent counts as true. */
  connected?: boolean;
  /** The invitation this device sent; only its recipient's first device is approved without the owner. */
  invited?: { id: string; recipient: string };
  /** The invitation this device is accepting: the device was saved before the relay was asked. */
  accepting?: string;
  /** The partner device this device approved automatically; no other ever is. */
  autoApproved?: { id: string; publicKey: string };
}

/** The key of a profile in the "profiles" store. */
export const profileKey = (relay: string, account: string): string => `${relay}|${account}`;

/** The binding id the host seals a profile's secrets under. */
export const bindingId = (account: string, pair: string | null): string => `profile:${account}:${pair ?? 'pending'}`;

/** The scope of a pair's archive copy. */
export const scopeOf = (relay: string, account: string, pair: string): string => `${relay}|${account}|${pair}`;

const PUBLIC_KEY = /^B[A-Za-z0-9_-]{85}[AEIMQUYcgkosw048]$/;

export const isPublicKey = (v: unknown): v is string => typeof v === 'string' && PUBLIC_KEY.test(v);

function isDeviceKey(v: unknown): v is CryptoKey {
  return typeof CryptoKey !== 'undefined' && v instanceof CryptoKey && v.type === 'private' && v.algorithm.name === 'ECDH' && !v.extractable;
}

/** A PKCS #8 form as this program writes it: canonical base64url of at most 512 bytes. */
export function isPkcs8Text(v: unknown): v is string {
  if (typeof v !== 'string' || v.length > 700) return false;
  try {
    decodeCanonical(v);
    return true;
  } catch {
    return false;
  }
}

/** The stored form: secrets may sit in `protectedSecrets` instead of in the members. */
export interface StoredProfile extends Omit<PairProfile, 'device'> {
  device?: { id: string; publicKey: string; credential?: string; privateKey?: CryptoKey | string };
  protectedSecrets?: string;
}

/**
 * The stored record as a profile, or null when it is not one. Members that
 * break their rule are dropped (a profile without a usable device or root
 * is simply not trusted), except where the whole record would mislead.
 */
export function readStoredProfile(value: unknown): StoredProfile | null {
  if (!isPlainObject(value) || !isUuid(value.account)) return null;
  const pair = isUuid(value.pair) ? value.pair : null;
  const role = value.role === 'a' || value.role === 'b' ? value.role : null;
  const out: StoredProfile = { account: value.account, pair, role, trusted: false };
  if (isSecret32(value.root)) out.root = value.root;
  const d = value.device;
  if (isPlainObject(d) && isUuid(d.id) && isPublicKey(d.publicKey)) {
    const device: NonNullable<StoredProfile['device']> = { id: d.id, publicKey: d.publicKey };
    if (isSecret32(d.credential)) device.credential = d.credential;
    if (isDeviceKey(d.privateKey) || isPkcs8Text(d.privateKey)) device.privateKey = d.privateKey;
    out.device = device;
  }
  if (typeof value.protectedSecrets === 'string') out.protectedSecrets = value.protectedSecrets;
  if (typeof value.connected === 'boolean') out.connected = value.connected;
  const inv = value.invited;
  if (isPlainObject(inv) && isUuid(inv.id) && typeof inv.recipient === 'string' && inv.recipient.length <= 254) {
    out.invited = { id: inv.id, recipient: inv.recipient };
  }
  if (isUuid(value.accepting)) out.accepting = value.accepting;
  const auto = value.autoApproved;
  if (isPlainObject(auto) && isUuid(auto.id) && isPublicKey(auto.publicKey)) out.autoApproved = { id: auto.id, publicKey: auto.publicKey };
  out.trusted = value.trusted === true && pair !== null && out.device !== undefined;
  return out;
}

/** A stored profile whose secrets are all present as a usable profile (trusted only with its root). */
export function completeProfile(stored: StoredProfile): PairProfile {
  const { protectedSecrets: _sealed, device, ...rest } = stored;
  const profile: PairProfile = { ...rest };
  if (device && device.credential && device.privateKey !== undefined) {
    profile.device = { id: device.id, publicKey: device.publicKey, credential: device.credential, privateKey: device.privateKey };
  }
  profile.trusted = stored.trusted && profile.device !== undefined && profile.root !== undefined;
  return profile;
}
