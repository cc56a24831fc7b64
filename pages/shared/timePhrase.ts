// The time phrases owners type for reminders ("take a break in 15m", "call
// mum tomorrow at 9am") and the label a planned time is shown with. Both the
// desk's quick capture form and the editor's Plan page use them.
import { LATEST_TIME } from './reminders';

export const TIME_ERROR = 'Choose a future time, like in 15m or tomorrow at 9am.';
export const TEXT_TOO_LONG = 'Keep the reminder to 140 characters.';
export const REMINDER_TEXT_MAX = 140;

/** What the parser falls back on without a phrase: minutes from now, "tomorrow" (09:00) or a time. */
export type TimeFallback = number | 'tomorrow' | { at: number };

export type TimePlan = { text: string; at: number; explicit: boolean; inMinutes?: number } | { error: string; explicit: boolean; text: string };

const IN_PHRASE = /(?:^|\s)in\s+(\d{1,7})\s?(m|min|mins|minute|minutes|h|hr|hrs|hour|hours|d|day|days)\s*$/i;
const AT_PHRASE = /(?:^|\s)(?:(today|tomorrow)(?:\s+at)?|at)\s+(\d{1,2})(?::(\d{2}))?\s?(am|pm)?\s*$/i;
const TOMORROW = /\s+tomorrow\s*$/i;

function tomorrowAt9(now: number): number {
  const d = new Date(now);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1, 9, 0, 0, 0).getTime();
}

function finish(text: string, at: number, explicit: boolean, now: number, inMinutes?: number): TimePlan {
  const rest = text.trim();
  if (!Number.isInteger(at) || at <= now || at > LATEST_TIME) return { error: TIME_ERROR, explicit, text: rest };
  if (rest.length > REMINDER_TEXT_MAX) return { error: TEXT_TOO_LONG, explicit, text: rest };
  return inMinutes === undefined ? { text: rest, at, explicit } : { text: rest, at, explicit, inMinutes };
}

/** Reads a time phrase at the end of `text`; otherwise plans with the fallback. */
export function parseTimePhrase(text: string, fallback: TimeFallback = 30, now: number = Date.now()): TimePlan {
  const inM = IN_PHRASE.exec(text);
  if (inM) {
    const n = Number(inM[1]);
    const unit = inM[2]!.toLowerCase();
    const rest = text.slice(0, inM.index);
    if (n === 0) return { error: TIME_ERROR, explicit: true, text: rest.trim() };
    if (unit.startsWith('d')) {
      const d = new Date(now);
      d.setDate(d.getDate() + n);
      return finish(rest, d.getTime(), true, now);
    }
    const minutes = unit.startsWith('h') ? n * 60 : n;
    return finish(rest, now + minutes * 60000, true, now, minutes);
  }
  const atM = AT_PHRASE.exec(text);
  if (atM) {
    const rest = text.slice(0, atM.index);
    const day = atM[1]?.toLowerCase();
    let h = Number(atM[2]);
    const m = atM[3] === undefined ? 0 : Number(atM[3]);
    const ampm = atM[4]?.toLowerCase();
    if (h > 23 || m > 59 || (ampm && (h < 1 || h > 12))) return { error: TIME_ERROR, explicit: true, text: rest.trim() };
    if (ampm) h = (h % 12) + (ampm === 'pm' ? 12 : 0);
    const base = new Date(now);
    const add = day === 'tomorrow' ? 1 : 0;
    let d = new Date(base.getFullYear(), base.getMonth(), base.getDate() + add, h, m, 0, 0);
    if (d.getHours() !== h || d.getMinutes() !== m) return { error: TIME_ERROR, explicit: true, text: rest.trim() };
    if (!day && d.getTime() <= now) {
      d = new Date(base.getFullYear(), base.getMonth(), base.getDate() + 1, h, m, 0, 0);
      if (d.getHours() !== h || d.getMinutes() !== m) return { error: TIME_ERROR, explicit: true, text: rest.trim() };
    }
    return finish(rest, d.getTime(), true, now);
  }
  if (TOMORROW.test(text)) return finish(text.replace(TOMORROW, ''), tomorrowAt9(now), true, now);
  if (fallback === 'tomorrow') return finish(text, tomorrowAt9(now), false, now);
  if (typeof fallback === 'number') return finish(text, now + fallback * 60000, false, now, fallback);
  return finish(text, fallback.at, false, now);
}

function dayStart(t: number): number {
  const d = new Date(t);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

/** "Today · 9:30", "Tomorrow · 18:00" or "12 Mar · 9:00" (with the year when it is not this one), in the owner's locale. */
export function timeLabel(at: number, now: number = Date.now(), locale?: string): string {
  const day = dayStart(at);
  const today = dayStart(now);
  const tomorrow = dayStart(new Date(new Date(today).getFullYear(), new Date(today).getMonth(), new Date(today).getDate() + 1).getTime());
  let when: string;
  if (day === today) when = 'Today';
  else if (day === tomorrow) when = 'Tomorrow';
  else {
    const sameYear = new Date(at).getFullYear() === new Date(now).getFullYear();
    when = new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'short', ...(sameYear ? {} : { year: 'numeric' }) }).format(at);
  }
  const time = new Intl.DateTimeFormat(locale, { hour: 'numeric', minute: '2-digit' }).format(at);
  return `${when} · ${time}`;
}
