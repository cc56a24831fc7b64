// The legacy replay guard "nibbo.seen2": delivery ids already filed with
// their send times, at most 400, and the floor below which every time is a
// repeat. DOM-free.
import { STORAGE_KEYS, isPlainObject, loadJson, saveJson, type StorageLike } from '../../shared';

export const SEEN_KEPT = 400;
const AHEAD_MS = 3600_000;
const BEHIND_MS = 15 * 86_400_000;

export interface Seen {
  ids: [string, number][];
  floor: number;
}

const DELIVERY_ID = /^[0-9a-f]{16}$/;

export function readSeen(store: StorageLike | null): Seen {
  const v = loadJson(STORAGE_KEYS.seen, null, store);
  if (!isPlainObject(v)) return { ids: [], floor: 0 };
  const ids = Array.isArray(v.ids)
    ? v.ids.filter((e): e is [string, number] => Array.isArray(e) && typeof e[0] === 'string' && typeof e[1] === 'number' && Number.isFinite(e[1]))
    : [];
  return { ids, floor: typeof v.floor === 'number' && Number.isFinite(v.floor) ? v.floor : 0 };
}

export type Verdict = { kind: 'reject' } | { kind: 'outside' } | { kind: 'duplicate' } | { kind: 'new'; seen: Seen };

/** Judges a delivery; a new one comes with the guard to save once it was filed. */
export function judge(seen: Seen, id: unknown, sent: unknown, now: number): Verdict {
  if (typeof id !== 'string' || !DELIVERY_ID.test(id) || typeof sent !== 'number' || !Number.isFinite(sent)) return { kind: 'reject' };
  if (sent > now + AHEAD_MS || sent < now - BEHIND_MS) return { kind: 'outside' };
  if (sent < seen.floor || seen.ids.some(([d]) => d === id)) return { kind: 'duplicate' };
  let ids: [string, number][] = [...seen.ids, [id, sent]];
  let floor = seen.floor;
  if (ids.length > SEEN_KEPT) {
    ids = ids.sort((a, b) => a[1] - b[1]).slice(-SEEN_KEPT);
    floor = ids[0]![1];
  }
  return { kind: 'new', seen: { ids, floor } };
}

export const saveSeen = (store: StorageLike | null, seen: Seen): void => saveJson(STORAGE_KEYS.seen, seen, store);
