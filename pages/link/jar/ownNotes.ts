// DOM-free. The owner's notes waiting on this desk to leave: in the legacy
// outbox, and queued for the cloud pair under "nibbo.cloud.out.". Both the
// history and Our jar show them as the owner's own.
import { listQueued } from '../../cloud';
import { isPlainObject, loadJson, STORAGE_KEYS, type StorageLike } from '../../shared';

export interface OwnNote {
  id: string;
  at: number;
  message: Record<string, unknown>;
  /** A legacy outbox note the relay confirmed (it may still be listed). */
  sent: boolean;
  /** Queued for the cloud pair (it leaves the queue once it is in the archive). */
  cloud: boolean;
}

const list = (key: string, store: StorageLike | null): unknown[] => {
  const v = loadJson(key, [], store);
  return Array.isArray(v) ? v : [];
};

/** The ids of legacy notes the relay confirmed. */
export function confirmedNotes(store: StorageLike | null): Set<string> {
  return new Set(list(STORAGE_KEYS.outboxSent, store).filter((id): id is string => typeof id === 'string'));
}

/** The owner's notes in the outbox and the cloud queue, oldest first. */
export function ownQueuedNotes(store: StorageLike | null): OwnNote[] {
  const sent = confirmedNotes(store);
  const out: OwnNote[] = [];
  for (const e of list(STORAGE_KEYS.outbox, store)) {
    if (!isPlainObject(e) || typeof e.id !== 'string' || !isPlainObject(e.msg) || e.msg.k !== 'note') continue;
    const at = typeof e.msg.a === 'number' && Number.isFinite(e.msg.a) ? e.msg.a : 0;
    out.push({ id: e.id, at, message: e.msg, sent: sent.has(e.id), cloud: false });
  }
  const pointer = loadJson(STORAGE_KEYS.cloudProfile, null, store);
  if (isPlainObject(pointer) && typeof pointer.account === 'string' && typeof pointer.pair === 'string') {
    for (const q of listQueued(store, pointer.account, pointer.pair)) {
      if (isPlainObject(q.message) && q.message.k === 'note') out.push({ id: q.id, at: q.at, message: q.message, sent: false, cloud: true });
    }
  }
  return out.sort((a, b) => a.at - b.at);
}
