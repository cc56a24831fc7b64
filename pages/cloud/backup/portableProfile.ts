// The profile of an imported backup, under the key "portable" in the
// profiles store: the file's pair and account and its portable root, the
// root sealed by the host in the desktop program (binding "portable:" and
// the pair id).
import { fromBase64Url, isPlainObject } from '../../shared';
import { PROFILES, requested, type CloudDb } from '../db';
import { MSG_INVALID_PROTECTED, MSG_PROTECTED_INVALID } from '../devices';
import { BINDING_PREFIX, UNPROTECT_MAX_CHARS, protectJson, type LocalSecret } from '../localSecret';
import { isSecret32, isUuid } from '../seal';

export const PORTABLE_KEY = 'portable';

export interface PortableProfile {
  pair: string;
  account: string;
  root: string;
  portable: true;
}

const binding = (pair: string) => `${BINDING_PREFIX}portable:${pair}`;

/** The record to store: the root sealed by the host when there is one. */
export async function portableRecord(profile: PortableProfile, secrets: LocalSecret | null): Promise<Record<string, unknown>> {
  if (!secrets) return { ...profile };
  const { root, ...rest } = profile;
  return { ...rest, protectedSecrets: await protectJson(secrets, { root }, binding(profile.pair)) };
}

export async function loadPortableProfile(db: CloudDb, secrets: LocalSecret | null): Promise<PortableProfile | null> {
  const v: unknown = await db.run([PROFILES], 'readonly', (tx) => requested(tx.objectStore(PROFILES).get(PORTABLE_KEY)));
  if (!isPlainObject(v) || !isUuid(v.pair) || !isUuid(v.account)) return null;
  let root = v.root;
  if (typeof v.protectedSecrets === 'string') {
    const text = v.protectedSecrets;
    if (!secrets || !text || text.length > UNPROTECT_MAX_CHARS || !/^[A-Za-z0-9_-]+$/.test(text)) throw new Error(MSG_INVALID_PROTECTED);
    const plain = await secrets.unprotect(fromBase64Url(text), binding(v.pair));
    try {
      root = (JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain)) as { root?: unknown }).root;
    } catch {
      throw new Error(MSG_INVALID_PROTECTED);
    } finally {
      plain.fill(0);
    }
    if (!isSecret32(root)) throw new Error(MSG_PROTECTED_INVALID);
  }
  return isSecret32(root) ? { pair: v.pair, account: v.account, root, portable: true } : null;
}
