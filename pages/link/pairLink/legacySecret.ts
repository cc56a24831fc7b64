// A legacy pair's secret as the keys need it. Inside the desktop program the
// stored secret is kept protected by the host (bound to the pair's role): a
// protected one is unprotected, and a plain one is protected and the record
// rewritten without it while it is still the same record. DOM-free.
import type { LocalSecret } from '../../cloud';
import { STORAGE_KEYS, fromBase64Url, loadText, toBase64Url, type StorageLike } from '../../shared';
import { MSG_BAD_LEGACY_SECRET } from './legacyKeys';
import { LEGACY_SECRET, type LegacyPair } from './legacyPair';

export const legacyBinding = (role: string): string => `Tandrel:legacy-pair:${role}`;

export async function legacySecret(store: StorageLike | null, pair: LegacyPair, secrets: LocalSecret | null): Promise<string> {
  let secret = pair.secret ?? '';
  if (secrets && pair.protectedSecret !== undefined && !pair.secret) {
    try {
      secret = new TextDecoder('utf-8', { fatal: true }).decode(await secrets.unprotect(fromBase64Url(pair.protectedSecret), legacyBinding(pair.role)));
    } catch {
      throw new Error(MSG_BAD_LEGACY_SECRET);
    }
  } else if (secrets && pair.secret) {
    const before = loadText(STORAGE_KEYS.pair, store);
    const sealed = toBase64Url(await secrets.protect(new TextEncoder().encode(pair.secret), legacyBinding(pair.role)));
    const now = loadText(STORAGE_KEYS.pair, store);
    if (now !== null && now === before) {
      try {
        store?.setItem(STORAGE_KEYS.pair, JSON.stringify({ url: pair.url, role: pair.role, protectedSecret: sealed }));
      } catch {
        // the plain record stays; the next start protects it again
      }
    }
  }
  if (!LEGACY_SECRET.test(secret)) throw new Error(MSG_BAD_LEGACY_SECRET);
  return secret;
}
