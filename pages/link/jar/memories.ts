// DOM-free. Our jar: the tender notes either partner marked as keepsakes,
// each a small story or drawing of a day both can reopen. The marks, the jar
// pieces they become, the shelf's order, and the memories this desk holds in
// its own records (the partner's in the inbox, the owner's still queued or
// sent from the outbox).
import { isPlainObject, loadJson, STORAGE_KEYS, type IconName, type StorageLike } from '../../shared';
import { validKeepsake } from '../kinds';
import { confirmedNotes, ownQueuedNotes } from './ownNotes';
import type { Keepsake } from '../messages';

export { validKeepsake };

export interface KeepsakeMark {
  key: string;
  label: string;
  icon: IconName;
  /** The jar piece a memory of this mark becomes. */
  piece: string;
}

export const KEEPSAKE_MARK_TABLE: readonly KeepsakeMark[] = [
  { key: 'heart', label: 'Heart', icon: 'love', piece: 'hug' },
  { key: 'star', label: 'Star', icon: 'personality', piece: 'days' },
  { key: 'flower', label: 'Flower', icon: 'flower', piece: 'gift' },
  { key: 'moon', label: 'Moon', icon: 'night', piece: 'night' },
];

export interface SharedMemory {
  id: string;
  at: number;
  mine: boolean;
  /** Written by this name instead of the partner's (the sample's "Mint"). */
  author?: string;
  text: string;
  keepsake: Keepsake;
  trace?: unknown;
  queued?: boolean;
}

export const MEMORY_TEXT_MAX = 180;

/** The shelf's order: the newest day first, then the newest written. */
export function shelfOrder(list: readonly SharedMemory[]): SharedMemory[] {
  return [...list].sort((a, b) => (a.keepsake.day === b.keepsake.day ? b.at - a.at : a.keepsake.day < b.keepsake.day ? 1 : -1));
}

/** The jar the pet holds for these memories: one piece per memory, by its mark. */
export function memoryPieces(list: readonly SharedMemory[]): Record<string, number> {
  const out: Record<string, number> = {};
  for (const m of list) {
    const piece = KEEPSAKE_MARK_TABLE.find((k) => k.key === m.keepsake.mark)?.piece;
    if (piece) out[piece] = (out[piece] ?? 0) + 1;
  }
  return out;
}

const keepsakeOf = (m: Record<string, unknown>): Keepsake | null =>
  m.tone === 'tender' && typeof m.t === 'string' && validKeepsake(m.keepsake) ? { ...m.keepsake } : null;

/**
 * The keepsakes this desk keeps in its own records, by id: the partner's in
 * the inbox, the owner's waiting to leave. `own` holds the owner's legacy
 * memories seen before (kept by the page): one that left the outbox for the
 * sent list stays on the shelf, no longer queued.
 */
export function localMemories(store: StorageLike | null, own: Map<string, SharedMemory> = new Map()): SharedMemory[] {
  const out = new Map<string, SharedMemory>();
  const sent = confirmedNotes(store);
  for (const [id, m] of own) if (sent.has(id)) out.set(id, { ...m, queued: false });
  for (const n of ownQueuedNotes(store)) {
    const keepsake = keepsakeOf(n.message);
    if (!keepsake) continue;
    const memory: SharedMemory = { id: n.id, at: n.at, mine: true, text: n.message.t as string, keepsake, trace: n.message.trace, queued: !n.sent };
    if (!n.cloud) own.set(n.id, memory);
    out.set(n.id, memory);
  }
  const inbox = loadJson(STORAGE_KEYS.inbox, [], store);
  for (const e of Array.isArray(inbox) ? inbox : []) {
    if (!isPlainObject(e) || typeof e.at !== 'number') continue;
    const keepsake = keepsakeOf(e);
    const id = typeof e.id === 'string' ? e.id : `${e.at}`;
    if (keepsake && !out.has(id)) out.set(id, { id, at: e.at, mine: false, text: e.t as string, keepsake, trace: e.trace });
  }
  return [...out.values()];
}

/** The two memories of the preview with Mint; they never leave the page. */
export const SAMPLE_MEMORIES: readonly SharedMemory[] = [
  { id: 'sample-mint', at: Date.UTC(2025, 5, 12, 12), mine: false, author: 'Mint', text: 'Remember that tiny heart we drew from two different desks?', keepsake: { day: '2025-06-12', mark: 'star' }, trace: 'us' },
  { id: 'sample-you', at: Date.UTC(2025, 4, 23, 12), mine: true, text: 'It started raining on the way home. We walked the long way anyway.', keepsake: { day: '2025-05-23', mark: 'heart' } },
];
