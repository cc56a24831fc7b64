// The legacy keepsake store "nibbo.keepsakes": the encrypted bodies of
// shared memories sent and received on one room, the newest 365. DOM-free.
import { STORAGE_KEYS, isPlainObject, loadJson, saveJson, type PairRole, type StorageLike } from '../../shared';

export const KEEPSAKES_KEPT = 365;

export interface KeepsakeRow {
  id: string;
  mine: boolean;
  cipher: string;
}

export interface KeepsakeStore {
  room: string;
  role: PairRole;
  rows: KeepsakeRow[];
}

/** The rows kept for `room` and `role`; another room's rows do not count. */
export function readKeepsakes(store: StorageLike | null, room: string, role: PairRole): KeepsakeRow[] {
  const v = loadJson(STORAGE_KEYS.keepsakes, null, store);
  if (!isPlainObject(v) || v.room !== room || v.role !== role || !Array.isArray(v.rows)) return [];
  return v.rows.filter((r): r is KeepsakeRow => isPlainObject(r) && typeof r.id === 'string' && typeof r.mine === 'boolean' && typeof r.cipher === 'string');
}

export function addKeepsake(store: StorageLike | null, room: string, role: PairRole, row: KeepsakeRow): void {
  const rows = [...readKeepsakes(store, room, role).filter((r) => !(r.id === row.id && r.mine === row.mine)), row].slice(-KEEPSAKES_KEPT);
  saveJson(STORAGE_KEYS.keepsakes, { room, role, rows } satisfies KeepsakeStore, store);
}
