// The partner message kinds: what each kind keeps of a message and the
// checks every member passes (type, allowed values, length, time window)
// before anything received is filed or anything built is sent. A message
// that breaks any rule of its kind cleans to nothing: nothing is filed
// half. DOM-free.
import {
  PARTNER_GESTURES, PARTNER_GIFTS, PARTNER_MOODS, cleanId, cleanLine, cleanText, isPlainObject, lookOf, normaliseReminder, normaliseTask,
} from '../../shared';
import { validKeepsake } from './keepsake';
import { validTrace } from './trace';

export type Message = Record<string, unknown>;

const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

export const NOTE_TONES = ['soft', 'playful', 'tender'] as const;
export type NoteTone = (typeof NOTE_TONES)[number];
export const NOTE_LONGEST = 180;
export const MOOD_TEXT_LONGEST = 60;

/** What a guest pet brings home from a visit. */
export const SOUVENIRS: readonly string[] = ['🐚', '🍀', '🌸', '⭐', '🍓', '🎈', '🍪', '🌻'];
export const WEATHER_KINDS: readonly string[] = ['clear', 'cloud', 'grey', 'rain', 'snow', 'storm'];
export const ACK_WHATS: readonly string[] = ['opened', 'done', 'snoozed', 'forgiven', 'accepted', 'off'];

/** Kinds kept in the archive and queued while the partner is away. */
export const DURABLE_MESSAGE_KINDS: ReadonlySet<string> = new Set(['note', 'mood', 'gift', 'nudge', 'rem', 'task', 'ack', 'night', 'visit']);
/** Kinds recognised but never sent; a received one is ignored. */
export const UNSENT_KINDS: ReadonlySet<string> = new Set(['focus', 'weather', 'look']);

const GIFT_KEYS: ReadonlySet<unknown> = new Set(PARTNER_GIFTS.map((g) => g.key));
const GESTURE_KEYS: ReadonlySet<unknown> = new Set(PARTNER_GESTURES.map((g) => g.key));
const MOOD_KEYS: ReadonlySet<unknown> = new Set([...PARTNER_MOODS.map((m) => m.key), 'clear']);

const DELIVERY_ID = /^[0-9a-f]{16}$/;
/** A gesture's, mood's or visit's reference: 16 lower-case hexadecimal digits. */
export const isDeliveryId = (v: unknown): v is string => typeof v === 'string' && DELIVERY_ID.test(v);

const isTone = (v: unknown): v is NoteTone => (NOTE_TONES as readonly unknown[]).includes(v);
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const within = (v: unknown, lo: number, hi: number): v is number => finite(v) && v >= lo && v <= hi;

/** Adds `value` under `key` when it is not undefined, so a cleaned message holds no empty members. */
function put(out: Message, key: string, value: unknown): Message {
  if (value !== undefined) out[key] = value;
  return out;
}

function cleanNote(m: Message): Message | null {
  if (typeof m.t !== 'string') return null;
  const t = cleanText(m.t, NOTE_LONGEST).trim();
  if (!t) return null;
  const tone = isTone(m.tone) ? m.tone : undefined;
  const out: Message = { k: 'note', t };
  if (m.u === true && !tone) out.u = true;
  put(out, 'tone', tone);
  if (tone === 'tender') {
    // A broken drawing or keepsake fails the note: a memory is not filed as a plain whisper.
    if (m.trace !== undefined && !validTrace(m.trace)) return null;
    if (m.keepsake !== undefined && !validKeepsake(m.keepsake)) return null;
    put(out, 'trace', m.trace);
    if (m.keepsake !== undefined) out.keepsake = { day: (m.keepsake as Message).day, mark: (m.keepsake as Message).mark };
  }
  return out;
}

function cleanMood(m: Message): Message | null {
  if (typeof m.m !== 'string' || !MOOD_KEYS.has(m.m) || !(m.t === undefined || typeof m.t === 'string')) return null;
  const out: Message = { k: 'mood', m: m.m };
  const t = cleanLine(m.t, MOOD_TEXT_LONGEST).trim();
  if (t) out.t = t;
  return put(out, 'ref', isDeliveryId(m.ref) ? m.ref : undefined);
}

function cleanNudge(m: Message): Message | null {
  if (typeof m.n !== 'string' || !GESTURE_KEYS.has(m.n)) return null;
  const out: Message = { k: 'nudge', n: m.n };
  if (m.u === true) out.u = true;
  return put(out, 'ref', isDeliveryId(m.ref) ? m.ref : undefined);
}

function cleanRem(m: Message, at: number): Message | null {
  if (!within(m.at, at - 400 * DAY, at + 800 * DAY) || typeof m.t !== 'string' || typeof m.id !== 'string') return null;
  const { k: _k, t, del, u, ...rest } = m;
  const r = normaliseReminder({ ...rest, text: t, from: 'partner', asked: 0, done: m.done === true });
  if (!r) return null;
  const out: Message = { k: 'rem', r };
  if (del === true) out.del = true;
  if (u === true) out.u = true;
  return out;
}

function cleanTask(m: Message): Message | null {
  const { k: _k, ...task } = m;
  if (typeof m.id !== 'string' || typeof m.t !== 'string') return null;
  const t = normaliseTask({ ...task, by: 'partner' });
  return t ? { k: 'task', t } : null;
}

function cleanAck(m: Message, at: number): Message | null {
  const ref = typeof m.ref === 'string' ? cleanId(m.ref) : '';
  if (!ref || typeof m.what !== 'string' || !ACK_WHATS.includes(m.what)) return null;
  const about = m.about === 'task' || m.about === 'gesture' ? m.about : 'rem';
  return put({ k: 'ack', ref, what: m.what, about }, 'at', within(m.at, at - DAY, at + 30 * DAY) ? m.at : undefined);
}

function cleanFocus(m: Message, at: number): Message {
  return put({ k: 'focus', on: m.on === true }, 'until', within(m.until, at - MIN, at + 3 * HOUR) ? m.until : undefined);
}

function cleanWeather(m: Message): Message | null {
  if (typeof m.w !== 'string' || !WEATHER_KINDS.includes(m.w)) return null;
  const c = finite(m.c) ? Math.max(-60, Math.min(60, Math.round(m.c))) : 0;
  return { k: 'weather', w: m.w, c };
}

function cleanVisit(m: Message): Message {
  const on = m.on === true;
  const out: Message = { k: 'visit', on };
  if (on && isPlainObject(m.look)) out.look = lookOf(m.look);
  return put(out, 's', typeof m.s === 'string' && SOUVENIRS.includes(m.s) ? m.s : undefined);
}

function cleanVisitInvite(m: Message): Message | null {
  if (!isDeliveryId(m.ref)) return null;
  if (m.phase === 'request') return isPlainObject(m.look) ? { k: 'visitInvite', ref: m.ref, phase: 'request', look: lookOf(m.look) } : null;
  if (m.phase === 'accept') {
    return typeof m.souvenir === 'string' && SOUVENIRS.includes(m.souvenir) ? { k: 'visitInvite', ref: m.ref, phase: 'accept', souvenir: m.souvenir } : null;
  }
  return m.phase === 'end' ? { k: 'visitInvite', ref: m.ref, phase: 'end' } : null;
}

/** Each kind's cleaner, by `k`; the reference time is the time the message is judged at. */
const CLEANERS: Readonly<Record<string, (m: Message, at: number) => Message | null>> = {
  note: cleanNote,
  mood: cleanMood,
  gift: (m) => (typeof m.g === 'string' && GIFT_KEYS.has(m.g) ? { k: 'gift', g: m.g } : null),
  nudge: cleanNudge,
  rem: cleanRem,
  task: cleanTask,
  ack: cleanAck,
  look: (m) => (isPlainObject(m.look) ? { k: 'look', look: lookOf(m.look) } : null),
  focus: cleanFocus,
  night: () => ({ k: 'night' }),
  weather: cleanWeather,
  visit: cleanVisit,
  visitInvite: cleanVisitInvite,
  beat: (m) => ({ k: 'beat', on: m.on === true }),
};

/** The message cleaned at reference time `at`: only the members its kind keeps, or null when it breaks a rule. */
export function cleanMessage(message: unknown, at: number): Message | null {
  if (!isPlainObject(message) || typeof message.k !== 'string' || !Object.hasOwn(CLEANERS, message.k) || !finite(at)) return null;
  return CLEANERS[message.k]!(message, at);
}

/** Whether the message is of a durable kind. */
export const isDurable = (message: unknown): boolean => isPlainObject(message) && typeof message.k === 'string' && DURABLE_MESSAGE_KINDS.has(message.k);

/** The message as built when it may be sent at `now`, else null. */
export function sendableMessage(message: unknown, now: number): Message | null {
  if (!isPlainObject(message) || typeof message.k !== 'string' || UNSENT_KINDS.has(message.k)) return null;
  const tender = message.k === 'note' && message.tone === 'tender';
  if (message.keepsake !== undefined && !(tender && validKeepsake(message.keepsake))) return null;
  if (message.trace !== undefined && !(tender && validTrace(message.trace))) return null;
  if (message.k === 'note' && message.tone !== undefined && !isTone(message.tone)) return null;
  return cleanMessage(message, now) ? message : null;
}
