// Filing a received partner message (already cleaned): notes into the
// inbox, gestures, gifts, good nights, moods and acknowledgements into the
// pending moments, shared reminders and tasks into their lists, and the
// partner record. What plays on the desk, the Memory Jar and the pet's
// counters are handed in; a failure leaves the message to be offered again.
// DOM-free.
import {
  STORAGE_KEYS, isPartnerGesture, loadSentReminders, loadTasks, saveJson, saveSentReminders, type Clock, type StorageLike,
} from '../../shared';
import type { Message } from '../kinds';
import { mergeReminder, mergeTask } from './merge';
import { addPending, removePendingScene } from './pending';
import {
  INBOX_LONGEST, MSG_INBOX_FULL, MSG_INBOX_UNAVAILABLE, moodCounts, readInbox, readPartner, type InboxNote, type PartnerRecord,
} from './records';

export type JarSource = 'together' | 'personal';

export interface FilingContext {
  store: StorageLike | null;
  clock: Clock;
  /** A Memory Jar count (its own module keeps them once per id). */
  count?(kind: string, o: { at: number; id?: string; source: JarSource }): void;
  /** One of the pet memory's counters: "notes", "kisses", "hugs". */
  bump?(counter: string): void;
  /** Visit messages belong to the visit rules. */
  visitInvite?(message: Message, old: boolean): void;
  /** A heartbeat from the partner. */
  beat?(on: boolean): void;
  /** The partner's mood changed: the desk drops a chest scene, ends a grump, redraws the chest. */
  moodChanged?(o: { wasAngry: boolean }): void;
  /** The waiting bubble shows, so new gestures wait for the owner. */
  bubbleUp?(): boolean;
  /** Something was filed. */
  delivered?(): void;
}

export interface FileOptions {
  savedInHistory?: boolean;
}

/** The scene each gesture plays when it arrives. */
export const RECEIVED_SCENES: Readonly<Record<string, string>> = {
  pat: 'r_pat', kiss: 'r_kiss', hug: 'r_hug', needhug: 'r_needhug', loveyou: 'r_love', missyou: 'r_miss', thinking: 'r_think', sorry: 'r_sorry',
};
const IGNORED: ReadonlySet<unknown> = new Set(['focus', 'weather', 'look', 'visit']);
const ACK_MOMENTS: ReadonlySet<unknown> = new Set(['done', 'forgiven', 'accepted', 'off']);

function fileNote(ctx: FilingContext, m: Message, id: string | undefined, fromArchive: boolean, now: number): boolean {
  const inbox = readInbox(ctx.store);
  if (id && inbox.some((e) => e.id === id)) return false;
  if (inbox.length >= INBOX_LONGEST) {
    if (fromArchive) return true;
    throw new Error(MSG_INBOX_FULL);
  }
  const entry: InboxNote = { t: m.t as string, at: now };
  for (const key of ['u', 'tone', 'trace', 'keepsake'] as const) if (m[key] !== undefined) Object.assign(entry, { [key]: m[key] });
  if (id) entry.id = id;
  const text = JSON.stringify([...inbox, entry]);
  try {
    ctx.store?.setItem(STORAGE_KEYS.inbox, text);
    if (ctx.store?.getItem(STORAGE_KEYS.inbox) !== text) throw new Error(MSG_INBOX_UNAVAILABLE);
  } catch {
    throw new Error(MSG_INBOX_UNAVAILABLE);
  }
  ctx.bump?.('notes');
  return true;
}

function fileMood(ctx: FilingContext, p: PartnerRecord, m: Message, time: number, now: number): void {
  const ref = typeof m.ref === 'string' ? m.ref : null;
  if (time < p.moodAt) return;
  if (m.m === 'angry' && ref && (ref === p.mood?.ref || ref === p.forgivenMood)) return;
  const wasAngry = p.mood?.m === 'angry';
  p.moodAt = time;
  const mood = { m: m.m as string, t: typeof m.t === 'string' ? m.t : '', ref, at: time };
  p.mood = m.m !== 'clear' && moodCounts(mood, now) ? mood : null;
  removePendingScene(ctx.store, 'chest');
  ctx.moodChanged?.({ wasAngry });
  if (p.mood) addPending(ctx.store, { scene: 'chest', arg: p.mood.m }, now);
}

function fileAck(ctx: FilingContext, p: PartnerRecord, m: Message, time: number, id: string | undefined, now: number): void {
  let text = '';
  if (m.about === 'rem') {
    const list = loadSentReminders(ctx.store);
    const r = list.find((x) => x.id === m.ref);
    if (r) {
      if (m.what === 'done') {
        ctx.count?.('reminder', { at: time, ...(id ? { id } : {}), source: 'together' });
        if (!r.every) r.done = true;
      } else if (m.what === 'snoozed' && typeof m.at === 'number') {
        r.at = m.at;
      } else if (m.what === 'off') {
        r.done = true;
      }
      Object.assign(r, { status: m.what, statusAt: now });
      text = r.text;
      saveSentReminders(list, ctx.store);
    }
  } else if (m.about === 'task') {
    text = loadTasks(ctx.store, now).find((t) => t.id === m.ref)?.t ?? '';
  } else if (m.what === 'forgiven' && m.ref === p.ourAnger) {
    p.ourAnger = null;
    if (p.ourMood?.m === 'angry') p.ourMood = null;
  }
  if (ACK_MOMENTS.has(m.what)) addPending(ctx.store, { scene: 'ack', arg: { what: m.what, text } }, now);
}

/**
 * Files a cleaned message. `id` is the archive event's or the legacy
 * delivery id; `old` marks an archive event made 14 days or more ago, which
 * is only counted. Throws "Pair inbox is full." or "Pair inbox is
 * unavailable." when a note could not be kept.
 */
export function fileMessage(ctx: FilingContext, message: Message, old: boolean, eventId?: string, o: FileOptions = {}): void {
  const now = ctx.clock.now();
  // A legacy message carries its delivery id inside.
  const id = eventId ?? (typeof message.deliveryId === 'string' ? message.deliveryId : undefined);
  const k = message.k;
  if (IGNORED.has(k)) return;
  if (k === 'visitInvite') {
    if (!old) ctx.visitInvite?.(message, old);
    return;
  }
  const time = typeof message.atOrigin === 'number' ? message.atOrigin : typeof message.sent === 'number' ? message.sent : now;
  const count = (kind: string) => ctx.count?.(kind, { at: time, ...(id ? { id } : {}), source: 'together' });
  const p = readPartner(ctx.store);
  if (old) {
    if (k === 'gift' || k === 'night') count(k);
    else if (k === 'nudge' && message.n !== 'sorry' && typeof message.n === 'string' && isPartnerGesture(message.n)) count(message.n as string);
    else if (k === 'task' && mergeTask(ctx.store, message.t as never, now)) count('task');
    return;
  }
  p.lastWord = now;
  const bubble = ctx.bubbleUp?.() ?? false;
  switch (k) {
    case 'note':
      if (!fileNote(ctx, message, id, o.savedInHistory === true, now)) return;
      break;
    case 'mood':
      fileMood(ctx, p, message, time, now);
      break;
    case 'gift':
      count('gift');
      addPending(ctx.store, { scene: 'r_gift', arg: message.g }, now, bubble);
      break;
    case 'nudge': {
      const n = message.n as string;
      const withRef = (n === 'loveyou' || n === 'sorry') && typeof message.ref === 'string';
      addPending(ctx.store, { scene: RECEIVED_SCENES[n]!, ...(withRef ? { arg: message.ref } : {}) }, now, bubble);
      if (n !== 'sorry') count(n);
      if (n === 'kiss') ctx.bump?.('kisses');
      if (n === 'hug') ctx.bump?.('hugs');
      break;
    }
    case 'rem':
      mergeReminder(ctx.store, message.r as never, message.del === true);
      break;
    case 'task':
      if (mergeTask(ctx.store, message.t as never, now)) count('task');
      break;
    case 'ack':
      fileAck(ctx, p, message, time, id, now);
      break;
    case 'night':
      count('night');
      addPending(ctx.store, { scene: 'goodnight', arg: 'them' }, now, bubble);
      break;
    case 'beat':
      ctx.beat?.(message.on === true);
      break;
    default:
      return;
  }
  saveJson(STORAGE_KEYS.partner, p, ctx.store);
  ctx.delivered?.();
}
