// Pair profiles in the cloud database. In the desktop program a profile's
// secrets (the root, the device credential and the device's private key)
// are sealed by the host before the record is written, and opened again
// when it is read; a page without a host keeps the root and credential as
// they are and the private key as a key object that cannot be exported.
import { fromBase64Url } from '../../shared';
import { CloudDb, PROFILES, requested } from '../db';
import { BINDING_PREFIX, MSG_INVALID_LOCAL_SECRET, UNPROTECT_MAX_CHARS, protectJson, type LocalSecret } from '../localSecret';
import { decodeCanonical, importPrivateKey, isSecret32 } from '../seal';
import { bindingId, completeProfile, isPkcs8Text, readStoredProfile, type PairProfile, type StoredProfile } from './profile';

export const MSG_INVALID_PROTECTED = 'Invalid protected pairing key.';
export const MSG_PROTECTED_INVALID = 'The protected pairing key is invalid.';

interface Secrets {
  root?: string;
  credential?: string;
  privateKey?: string;
}

const binding = (p: { account: string; pair: string | null }) => BINDING_PREFIX + bindingId(p.account, p.pair);

export class ProfileStore {
  constructor(
    readonly db: CloudDb,
    /** The host's sealing; null outside the desktop program. */
    readonly secrets: LocalSecret | null,
  ) {}

  /** The profile under `key` with its secrets in plain, or null. */
  async load(key: string): Promise<PairProfile | null> {
    const stored = readStoredProfile(await this.db.run([PROFILES], 'readonly', (tx) => requested(tx.objectStore(PROFILES).get(key))));
    if (!stored) return null;
    if (stored.protectedSecrets !== undefined) return this.opened(stored);
    const profile = completeProfile(stored);
    if (this.secrets && (stored.root !== undefined || stored.device?.credential !== undefined)) await this.migrate(key, stored, profile);
    return profile;
  }

  private async opened(stored: StoredProfile): Promise<PairProfile> {
    const text = stored.protectedSecrets!;
    if (!this.secrets || text.length === 0 || text.length > UNPROTECT_MAX_CHARS || !/^[A-Za-z0-9_-]+$/.test(text)) {
      throw new Error(MSG_INVALID_PROTECTED);
    }
    let sealed: Uint8Array;
    try {
      sealed = fromBase64Url(text);
    } catch {
      throw new Error(MSG_INVALID_PROTECTED);
    }
    let plain: Uint8Array;
    try {
      plain = await this.secrets.unprotect(sealed, binding(stored));
    } catch (e) {
      throw e instanceof Error && e.message === MSG_INVALID_LOCAL_SECRET ? new Error(MSG_INVALID_PROTECTED) : e;
    }
    let secrets: Record<string, unknown>;
    try {
      const parsed: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain));
      if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) throw new Error();
      secrets = parsed as Record<string, unknown>;
    } catch {
      throw new Error(MSG_INVALID_PROTECTED);
    } finally {
      plain.fill(0);
    }
    const out: StoredProfile = { ...stored };
    if (secrets.root !== undefined) {
      if (!isSecret32(secrets.root)) throw new Error(MSG_PROTECTED_INVALID);
      out.root = secrets.root;
    }
    if (stored.device) {
      if (!isSecret32(secrets.credential)) throw new Error(MSG_PROTECTED_INVALID);
      const sealedKey = secrets.privateKey;
      const privateKey = stored.device.privateKey ?? (isPkcs8Text(sealedKey) ? sealedKey : null);
      if (privateKey === null) throw new Error(MSG_PROTECTED_INVALID);
      out.device = { ...stored.device, credential: secrets.credential, privateKey };
    }
    return completeProfile(out);
  }

  /** Seals the secrets of a record that still holds them in plain, unless the record changed meanwhile. */
  private async migrate(key: string, seen: StoredProfile, profile: PairProfile): Promise<void> {
    const record = await this.stored(profile);
    await this.db.run([PROFILES], 'readwrite', async (tx) => {
      const s = tx.objectStore(PROFILES);
      const now = readStoredProfile(await requested(s.get(key)));
      const same =
        now !== null &&
        now.protectedSecrets === undefined &&
        now.pair === seen.pair &&
        now.root === seen.root &&
        now.device?.id === seen.device?.id &&
        now.device?.credential === seen.device?.credential;
      if (same) await requested(s.put(record, key));
    });
  }

  /** The record to write: secrets sealed by the host, or in plain without one. */
  private async stored(profile: PairProfile): Promise<StoredProfile> {
    const { root, device, ...rest } = profile;
    if (!this.secrets) {
      const out: StoredProfile = { ...rest };
      if (root !== undefined) out.root = root;
      if (device) {
        // Without a host no private key is kept in an exportable form.
        const key = typeof device.privateKey === 'string' ? await importPrivateKey(decodeCanonical(device.privateKey)) : device.privateKey;
        out.device = { id: device.id, publicKey: device.publicKey, credential: device.credential, privateKey: key };
      }
      return out;
    }
    const hidden: Secrets = {};
    if (root !== undefined) hidden.root = root;
    const out: StoredProfile = { ...rest };
    if (device) {
      hidden.credential = device.credential;
      out.device = { id: device.id, publicKey: device.publicKey };
      if (typeof device.privateKey === 'string') hidden.privateKey = device.privateKey;
      else out.device.privateKey = device.privateKey;
    }
    if (Object.keys(hidden).length) out.protectedSecrets = await protectJson(this.secrets, hidden, binding(profile));
    return out;
  }

  async save(key: string, profile: PairProfile): Promise<void> {
    const record = await this.stored(profile);
    await this.db.run([PROFILES], 'readwrite', async (tx) => {
      await requested(tx.objectStore(PROFILES).put(record, key));
    });
  }
}
