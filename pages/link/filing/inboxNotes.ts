// The received notes as the owner meets them: urgent ones first, those put
// aside ("nibbo.whispersDeferred", pruned to what the inbox still holds)
// left out of what the pet offers, and a note leaving the inbox once read.
// DOM-free.
import { STORAGE_KEYS, loadJson, saveJson, type StorageLike } from '../../shared';
import { readInbox, type InboxNote } from './records';

type NoteKey = Pick<InboxNote, 'id' | 'at'>;

/** A note's mark among the deferred ones: its id, or its time without one. */
const markOf = (n: NoteKey): string | number => n.id ?? n.at;

export const isWhisper = (n: Pick<InboxNote, 'tone'>): boolean => n.tone !== undefined;

export function readDeferred(store: StorageLike | null): (string | number)[] {
  const v = loadJson(STORAGE_KEYS.whispersDeferred, [], store);
  return Array.isArray(v) ? v.filter((x): x is string | number => typeof x === 'string' || (typeof x === 'number' && Number.isFinite(x))) : [];
}

function writeDeferred(store: StorageLike | null, marks: readonly (string | number)[]): void {
  const held = new Set(readInbox(store).map(markOf));
  saveJson(STORAGE_KEYS.whispersDeferred, [...new Set(marks)].filter((m) => held.has(m)), store);
}

/** Urgent notes first, each group oldest first. */
export const byUrgency = (notes: readonly InboxNote[]): InboxNote[] => [...notes.filter((n) => n.u === true), ...notes.filter((n) => n.u !== true)];

/** Unread notes the pet still offers (not put aside), urgent first. */
export function offeredNotes(store: StorageLike | null): InboxNote[] {
  const deferred = new Set(readDeferred(store));
  return byUrgency(readInbox(store).filter((n) => !deferred.has(markOf(n))));
}

/** The note leaves the inbox: the entry with its id, or without one the entry of the same time and text. */
export function markNoteRead(store: StorageLike | null, note: Pick<InboxNote, 'id' | 'at' | 't'>): void {
  const inbox = readInbox(store);
  const kept = inbox.filter((n) => (note.id ? n.id !== note.id : n.id !== undefined || n.at !== note.at || n.t !== note.t));
  if (kept.length === inbox.length) return;
  saveJson(STORAGE_KEYS.inbox, kept, store);
  const deferred = readDeferred(store);
  if (deferred.length) writeDeferred(store, deferred);
}

export function putNoteAside(store: StorageLike | null, note: NoteKey): void {
  writeDeferred(store, [...readDeferred(store), markOf(note)]);
}
