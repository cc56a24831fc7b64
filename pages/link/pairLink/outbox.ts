// The legacy outbox "nibbo.outbox": at most 50 messages waiting for the
// relay, oldest first, each {id, msg (with `a`, the time queued), q (false
// when the relay must not hold it)}; and "nibbo.outbox.sent", the ids of
// the last 50 notes the relay stored. DOM-free.
import { STORAGE_KEYS, isPlainObject, loadJson, loadText, newId, saveJson, type StorageLike } from '../../shared';

export const OUTBOX_LONGEST = 50;
export const SENT_KEPT = 50;

export interface OutboxEntry {
  id?: string;
  msg: Record<string, unknown>;
  q?: boolean;
}

const DELIVERY_ID = /^[0-9a-f]{16}$/;

export function readOutbox(store: StorageLike | null): OutboxEntry[] {
  const v = loadJson(STORAGE_KEYS.outbox, [], store);
  if (!Array.isArray(v)) return [];
  return v.filter((e): e is OutboxEntry => isPlainObject(e) && isPlainObject(e.msg) && (e.id === undefined || (typeof e.id === 'string' && DELIVERY_ID.test(e.id))));
}

/** Writes the outbox and reads it back; whether it was stored. */
export function writeOutbox(store: StorageLike | null, list: readonly OutboxEntry[]): boolean {
  if (!store) return false;
  const text = JSON.stringify(list);
  try {
    store.setItem(STORAGE_KEYS.outbox, text);
  } catch {
    return false;
  }
  return loadText(STORAGE_KEYS.outbox, store) === text;
}

/** Appends a sendable message; {id, at}, or false when the outbox is full or storage refused it. */
export function queueLegacy(store: StorageLike | null, message: Record<string, unknown>, durable: boolean, now: number): { id: string; at: number } | false {
  const list = readOutbox(store);
  if (list.length >= OUTBOX_LONGEST) return false;
  const id = newId();
  return writeOutbox(store, [...list, { id, msg: { a: now, ...message }, q: durable }]) ? { id, at: now } : false;
}

export function removeFromOutbox(store: StorageLike | null, id: string): void {
  writeOutbox(store, readOutbox(store).filter((e) => e.id !== id));
}

export function readSentNotes(store: StorageLike | null): string[] {
  const v = loadJson(STORAGE_KEYS.outboxSent, [], store);
  return Array.isArray(v) ? v.filter((id): id is string => typeof id === 'string') : [];
}

export function noteSent(store: StorageLike | null, id: string): void {
  saveJson(STORAGE_KEYS.outboxSent, [...readSentNotes(store).filter((x) => x !== id), id].slice(-SENT_KEPT), store);
}
