// Reminders: the owner's own ("nibbo.rem") and those set for the partner
// ("nibbo.remOut"), with their repeat rule.
import { type StorageLike, pageStorage } from './inject';
import { clamp } from './numeric';
import { loadJson, saveJson } from './storage';
import { STORAGE_KEYS } from './storageKeys';
import { cleanLine } from './text';
import { isPlainObject, toNumber } from './values';

export const REMINDERS_KEY = STORAGE_KEYS.reminders;
export const SENT_REMINDERS_KEY = STORAGE_KEYS.sentReminders;
export const REMINDERS_MAX = 60;
export const SENT_REMINDERS_MAX = 30;

export type Repeat = '' | 'day' | 'weekday' | 'week';
export const REPEATS: readonly Repeat[] = ['', 'day', 'weekday', 'week'];

export interface Reminder {
  id: string;
  text: string;
  /** Due time, ms since 1970. */
  at: number;
  from: '' | 'partner';
  every: Repeat;
  /** Minutes until the pet asks again after being brushed off. */
  reask: number;
  tries: number;
  /** Change stamp. */
  ch: number;
  asked: number;
  done: boolean;
}

/** 1900-01-01T00:00:00Z and 9999-12-31T23:59:59.999Z. */
export const EARLIEST_TIME = -2208988800000;
export const LATEST_TIME = 253402300799999;

/** An id as stored: cut to 24, only ASCII letters, digits, "_" and "-". */
export function cleanId(value: unknown): string {
  return cleanLine(value, 24).replace(/[^A-Za-z0-9_-]/g, '');
}

function rounded(value: unknown, hi: number): number {
  const n = toNumber(value);
  return n === null ? 0 : clamp(Math.round(n), 0, hi);
}

export function asRepeat(value: unknown): Repeat {
  return typeof value === 'string' && (REPEATS as readonly string[]).includes(value) ? (value as Repeat) : '';
}

/** A finite number, else 0. */
export function changeStamp(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** A valid reminder, or null when it cannot be repaired. */
export function normaliseReminder(value: unknown): Reminder | null {
  if (!isPlainObject(value)) return null;
  if (typeof value.at !== 'number' && typeof value.at !== 'string') return null;
  const at = toNumber(value.at);
  if (at === null || !Number.isSafeInteger(at) || at < EARLIEST_TIME || at > LATEST_TIME) return null;
  const id = cleanId(value.id);
  if (!id) return null;
  return {
    id,
    text: cleanLine(value.text, 140).trim() || '\u2026',
    at,
    from: value.from === 'partner' ? 'partner' : '',
    every: asRepeat(value.every),
    reask: rounded(value.reask, 240),
    tries: rounded(value.tries, 10),
    ch: changeStamp(value.ch),
    asked: rounded(value.asked, 10),
    done: value.done === true,
  };
}

function loadList(key: string, max: number, store: StorageLike | null): Reminder[] {
  const stored = loadJson(key, [], store);
  if (!Array.isArray(stored)) return [];
  const out: Reminder[] = [];
  for (const entry of stored) {
    if (out.length >= max) break;
    const r = normaliseReminder(entry);
    if (r) out.push(r);
  }
  return out;
}

export function loadReminders(store: StorageLike | null = pageStorage()): Reminder[] {
  return loadList(REMINDERS_KEY, REMINDERS_MAX, store);
}

export function loadSentReminders(store: StorageLike | null = pageStorage()): Reminder[] {
  return loadList(SENT_REMINDERS_KEY, SENT_REMINDERS_MAX, store);
}

export function saveReminders(list: readonly Reminder[], store: StorageLike | null = pageStorage()): void {
  saveJson(REMINDERS_KEY, list.slice(0, REMINDERS_MAX), store);
}

export function saveSentReminders(list: readonly Reminder[], store: StorageLike | null = pageStorage()): void {
  saveJson(SENT_REMINDERS_KEY, list.slice(0, SENT_REMINDERS_MAX), store);
}

const DAY_MS = 86400000;

/**
 * The next due time of a repeating reminder after `now` (always at least one
 * period after `at`), or null for a one-time reminder. Steps are calendar days
 * in local time, so the clock time survives daylight-saving changes; each
 * candidate is built from `at`'s own clock time, so a time that does not exist
 * on one day (a spring-forward gap) does not shift the days after it.
 */
export function nextDue(reminder: Pick<Reminder, 'at' | 'every'>, now: number = Date.now()): number | null {
  const every = reminder.every;
  if (every !== 'day' && every !== 'weekday' && every !== 'week') return null;
  const start = new Date(reminder.at);
  if (!Number.isFinite(start.getTime())) return null;
  const at = (days: number) =>
    new Date(start.getFullYear(), start.getMonth(), start.getDate() + days,
      start.getHours(), start.getMinutes(), start.getSeconds(), start.getMilliseconds());
  // Jump whole weeks close to now first: a week keeps the weekday, so every
  // rule lands where day-by-day stepping would.
  let days = 0;
  const behind = now - reminder.at;
  if (behind > 14 * DAY_MS) days = Math.floor((behind - 7 * DAY_MS) / (7 * DAY_MS)) * 7;
  const weekend = (d: Date) => d.getDay() === 0 || d.getDay() === 6;
  let due: Date;
  do {
    days += every === 'week' ? 7 : 1;
    due = at(days);
    while (every === 'weekday' && weekend(due)) due = at(++days);
  } while (due.getTime() <= now);
  return due.getTime();
}
