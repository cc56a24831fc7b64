// The partner side's own records: the inbox of received notes, the pending
// moments the desk plays, and what this side knows of the partner. Readers
// take nothing stored on trust. DOM-free.
import { STORAGE_KEYS, isPartnerMood, isPlainObject, loadJson, type StorageLike } from '../../shared';
import { NOTE_LONGEST, isDeliveryId } from '../kinds';

export const INBOX_LONGEST = 30;
export const MOOD_COUNTS_MS = 4 * 3600_000;
export const MSG_INBOX_FULL = 'Pair inbox is full.';
export const MSG_INBOX_UNAVAILABLE = 'Pair inbox is unavailable.';

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export interface InboxNote {
  t: string;
  u?: boolean;
  tone?: string;
  trace?: string;
  keepsake?: { day: string; mark: string };
  id?: string;
  at: number;
}

export function readInbox(store: StorageLike | null): InboxNote[] {
  const v = loadJson(STORAGE_KEYS.inbox, [], store);
  if (!Array.isArray(v)) return [];
  return v.filter((e): e is InboxNote => isPlainObject(e) && typeof e.t === 'string' && e.t.length <= NOTE_LONGEST && finite(e.at));
}

export interface PendingMoment {
  scene: string;
  arg?: unknown;
  at: number;
  manual?: boolean;
}

/** The scenes of received gestures, gifts and good nights. */
export const GESTURE_SCENES: ReadonlySet<string> = new Set(['r_pat', 'r_kiss', 'r_hug', 'r_needhug', 'r_love', 'r_miss', 'r_think', 'r_sorry', 'r_gift', 'goodnight']);
const OTHER_SCENES: ReadonlySet<string> = new Set(['chest', 'ack']);

export function readPending(store: StorageLike | null): PendingMoment[] {
  const v = loadJson(STORAGE_KEYS.pending, [], store);
  if (!Array.isArray(v)) return [];
  return v.filter((e): e is PendingMoment => isPlainObject(e) && typeof e.scene === 'string' && (GESTURE_SCENES.has(e.scene) || OTHER_SCENES.has(e.scene)) && finite(e.at));
}

export interface StoredPartnerMood {
  m: string;
  t: string;
  ref: string | null;
  at: number;
}

export interface PartnerRecord {
  lastWord: number | null;
  moodAt: number;
  mood: StoredPartnerMood | null;
  forgivenMood: string | null;
  ourMood: { m: string; at: number } | null;
  ourAnger: string | null;
}

/** Whether a mood still shows at `now`: a known key within four hours of its time. */
export const moodCounts = (mood: { m: string; at: number } | null, now: number): boolean =>
  !!mood && isPartnerMood(mood.m) && now - mood.at < MOOD_COUNTS_MS && mood.at <= now + MOOD_COUNTS_MS;

export function readPartner(store: StorageLike | null): PartnerRecord {
  const v = loadJson(STORAGE_KEYS.partner, null, store);
  const p = isPlainObject(v) ? v : {};
  const mood = isPlainObject(p.mood) && typeof p.mood.m === 'string' && finite(p.mood.at)
    ? { m: p.mood.m, t: typeof p.mood.t === 'string' ? p.mood.t : '', ref: isDeliveryId(p.mood.ref) ? p.mood.ref : null, at: p.mood.at }
    : null;
  const ourMood = isPlainObject(p.ourMood) && typeof p.ourMood.m === 'string' && finite(p.ourMood.at) ? { m: p.ourMood.m, at: p.ourMood.at } : null;
  return {
    lastWord: finite(p.lastWord) ? p.lastWord : null,
    moodAt: finite(p.moodAt) ? p.moodAt : 0,
    mood,
    forgivenMood: isDeliveryId(p.forgivenMood) ? p.forgivenMood : null,
    ourMood,
    ourAnger: isDeliveryId(p.ourAnger) ? p.ourAnger : null,
  };
}
