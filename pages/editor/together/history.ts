// DOM-free. The shared message history as this desk keeps it: the owner's
// notes waiting to leave (queued, sent, or gone without confirmation) and the
// partner's latest notes from the inbox, oldest first, each with its line.
import { confirmedNotes, ownQueuedNotes, type OwnNote } from '../../link';
import { isPlainObject, loadJson, PARTNER_GESTURES, PARTNER_GIFTS, PARTNER_MOODS, STORAGE_KEYS, type StorageLike } from '../../shared';

export type DeliveryState = 'Queued' | 'Sent' | 'Unconfirmed';

export interface HistoryEntry {
  key: string;
  mine: boolean;
  at: number;
  /** The message's kind (`k`). */
  kind: string;
  label: string;
  /** It carries a sealed drawing. */
  drawing: boolean;
  state?: DeliveryState;
}

/** The partner notes shown from the inbox. */
export const INBOX_SHOWN = 30;

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The line a history entry shows when it has no sealed-note view. */
export function historyLabel(m: Record<string, unknown>): string {
  switch (m.k) {
    case 'note':
      return m.tone ? 'Sealed note' : text(m.t);
    case 'nudge':
      return PARTNER_GESTURES.find((g) => g.key === m.n)?.label ?? 'Shared a moment';
    case 'gift': {
      const g = PARTNER_GIFTS.find((x) => x.key === m.g);
      return g ? `Sent ${g.emoji} ${g.key}` : 'Shared a moment';
    }
    case 'mood': {
      if (m.m === 'clear') return 'Cleared mood';
      const mood = PARTNER_MOODS.find((x) => x.key === m.m);
      return mood ? `Felt ${mood.label}` : 'Shared a moment';
    }
    case 'night':
      return 'Said good night';
    case 'visit':
      if (m.on === true) return 'Sent a visit';
      return text(m.s) ? `Finished a visit · ${text(m.s)}` : 'Ended a visit';
    case 'rem':
      return `${m.del === true ? 'Removed reminder · ' : 'Reminder · '}${text(m.t)}`;
    case 'task':
      return `${m.del === true ? 'Removed' : m.done === true ? 'Finished' : 'List item'} · ${text(m.t)}`;
    case 'ack':
      return `Marked ${text(m.about)} ${text(m.what)}`;
    default:
      return 'Shared a moment';
  }
}

const list = (key: string, store: StorageLike | null): unknown[] => {
  const v = loadJson(key, [], store);
  return Array.isArray(v) ? v : [];
};

const ownEntry = (n: OwnNote): HistoryEntry => ({
  key: n.id, mine: true, at: n.at, kind: 'note', label: historyLabel(n.message), drawing: n.message.trace !== undefined, state: n.sent ? 'Sent' : 'Queued',
});

/** The owner's notes still waiting in the cloud queue, oldest first. */
export function cloudQueuedHistory(store: StorageLike | null): HistoryEntry[] {
  return ownQueuedNotes(store).filter((n) => n.cloud).map(ownEntry);
}

/**
 * The history now. `seen` holds the owner's legacy notes shown before (kept
 * by the page for the pair): one that has left the outbox without reaching
 * the sent list is shown as unconfirmed. A note queued for the cloud pair
 * shows while it waits in the queue.
 */
export function localHistory(store: StorageLike | null, seen: Map<string, HistoryEntry>): HistoryEntry[] {
  const sent = confirmedNotes(store);
  const waiting = new Set<string>();
  const cloud: HistoryEntry[] = [];
  for (const n of ownQueuedNotes(store)) {
    const entry = ownEntry(n);
    if (n.cloud) cloud.push(entry);
    else {
      waiting.add(n.id);
      seen.set(n.id, entry);
    }
  }
  for (const [id, entry] of seen) if (!waiting.has(id)) entry.state = sent.has(id) ? 'Sent' : 'Unconfirmed';
  const theirs: HistoryEntry[] = list(STORAGE_KEYS.inbox, store)
    .filter((e): e is Record<string, unknown> => isPlainObject(e) && typeof e.t === 'string' && typeof e.at === 'number' && Number.isFinite(e.at))
    .slice(-INBOX_SHOWN)
    .map((e) => ({
      key: typeof e.id === 'string' ? e.id : `${e.at as number}|${e.t as string}`,
      mine: false, at: e.at as number, kind: 'note', label: historyLabel({ ...e, k: 'note' }), drawing: e.trace !== undefined,
    }));
  const out = new Map<string, HistoryEntry>();
  for (const e of [...seen.values(), ...cloud, ...theirs]) if (!out.has(e.key)) out.set(e.key, e);
  return [...out.values()].sort((a, b) => a.at - b.at);
}

/** What the status line says when the owner's latest send changed state. */
export function latestSendNews(before: DeliveryState | undefined, now: DeliveryState | undefined): string | null {
  if (before === now || before === undefined) return null;
  if (now === 'Sent') return 'Sent to the relay.';
  if (now === 'Unconfirmed') return 'The relay did not confirm this send.';
  return null;
}
