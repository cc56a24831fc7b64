// Forgetting a legacy pair: its records removed, and a forget request left
// for the pet window, which asks the relay to wipe the room. DOM-free.
import { STORAGE_KEYS, isPlainObject, loadJson, loadText, removeKey, saveJson, type PairRole, type StorageLike } from '../../shared';

/** The records of a legacy pair that go with it. */
export const LEGACY_PAIR_RECORDS = [
  STORAGE_KEYS.outbox, STORAGE_KEYS.outboxSent, STORAGE_KEYS.keepsakes, STORAGE_KEYS.inbox, STORAGE_KEYS.pending,
  STORAGE_KEYS.partner, STORAGE_KEYS.seen, STORAGE_KEYS.pairPaused,
] as const;

export interface WipeRequest {
  room: string | null;
  url: string;
  role: PairRole;
}

/**
 * Removes the legacy pair and its records; true when it is gone. `room`
 * derives the pair's room id (null when it cannot); `cloudActive` when a
 * cloud pair is the active one, which leaves everything alone.
 */
export async function forgetLegacyPair(store: StorageLike | null, cloudActive: boolean, room: (record: unknown) => Promise<string | null>): Promise<boolean> {
  const text = loadText(STORAGE_KEYS.pair, store);
  if (text === null || cloudActive) return false;
  const record = loadJson(STORAGE_KEYS.pair, null, store);
  let id: string | null = null;
  try {
    id = await room(record);
  } catch {
    id = null;
  }
  if (loadText(STORAGE_KEYS.pair, store) === text) removeKey(STORAGE_KEYS.pair, store);
  if (loadText(STORAGE_KEYS.pair, store) !== null) return false;
  for (const key of LEGACY_PAIR_RECORDS) removeKey(key, store);
  if (id && isPlainObject(record) && typeof record.url === 'string' && (record.role === 'a' || record.role === 'b')) {
    saveJson(STORAGE_KEYS.wipe, { room: id, url: record.url, role: record.role }, store);
  }
  return true;
}

/** Reads and removes the forget request; null when there is none that can be used. */
export function takeWipeRequest(store: StorageLike | null): WipeRequest | null {
  const v = loadJson(STORAGE_KEYS.wipe, null, store);
  if (v === null) return null;
  removeKey(STORAGE_KEYS.wipe, store);
  const r = isPlainObject(v) && isPlainObject(v.pair) ? v.pair : v;
  if (!isPlainObject(r) || typeof r.url !== 'string' || (r.role !== 'a' && r.role !== 'b')) return null;
  return { room: typeof r.room === 'string' && /^[0-9a-f]{32}$/.test(r.room) ? r.room : null, url: r.url, role: r.role };
}
