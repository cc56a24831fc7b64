// The compact reminder time picker's rules: "In" some minutes or "On" a local
// date and time, the quick times, and what a typed time phrase does to the
// choice. DOM-free; the desk's quick capture form draws it.
import { parseTimePhrase, type TimeFallback, type TimePlan } from './timePhrase';

/** The most minutes "In" takes (a week). */
export const PICK_MINUTES_MAX = 10080;

export interface TimePick {
  mode: 'in' | 'on';
  minutes: number;
  /** "On": local date "YYYY-MM-DD" and time "HH:MM". */
  date: string;
  time: string;
}

export const QUICK_TIMES: readonly (readonly [label: string, value: 10 | 30 | 60 | 'tomorrow'])[] = [
  ['10 min', 10],
  ['30 min', 30],
  ['1 hour', 60],
  ['Tomorrow 9am', 'tomorrow'],
];

const pad = (n: number) => String(n).padStart(2, '0');

export function localDateText(t: number): string {
  const d = new Date(t);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

export function localTimeText(t: number): string {
  const d = new Date(t);
  return `${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

export function tomorrowNine(now: number): number {
  const d = new Date(now);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1, 9, 0, 0, 0).getTime();
}

/** The picked local date and time as ms, or NaN when they do not form a time the clock can show. */
export function pickedAt(p: TimePick): number {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(p.date);
  const t = /^(\d{2}):(\d{2})$/.exec(p.time);
  if (!m || !t) return NaN;
  const [y, mo, d, h, mi] = [Number(m[1]), Number(m[2]), Number(m[3]), Number(t[1]), Number(t[2])];
  const at = new Date(y, mo - 1, d, h, mi, 0, 0);
  // A date that rolls over, or an hour a daylight-saving change skips, is not a valid local time.
  if (at.getFullYear() !== y || at.getMonth() !== mo - 1 || at.getDate() !== d || at.getHours() !== h || at.getMinutes() !== mi) return NaN;
  return at.getTime();
}

const atPick = (at: number): Pick<TimePick, 'date' | 'time'> => ({ date: localDateText(at), time: localTimeText(at) });

/** "In" 30 minutes; "On" now + 30 minutes. */
export function freshPick(now: number): TimePick {
  return { mode: 'in', minutes: 30, ...atPick(now + 30 * 60000) };
}

/** What the parser falls back on: the picked time for "On", the minutes for "In" (0 when not usable). */
export function pickChoice(p: TimePick): TimeFallback {
  if (p.mode === 'on') {
    const at = pickedAt(p);
    return Number.isFinite(at) ? { at } : 0;
  }
  return Number.isInteger(p.minutes) && p.minutes <= PICK_MINUTES_MAX ? p.minutes : 0;
}

/** A typed explicit time: "In" with its minutes when they fit, else "On" with its date and time. */
export function pickFromPlan(p: TimePick, plan: TimePlan): TimePick {
  if (!plan.explicit || !('at' in plan)) return p;
  if (plan.inMinutes !== undefined && plan.inMinutes >= 1 && plan.inMinutes <= PICK_MINUTES_MAX) return { ...p, mode: 'in', minutes: plan.inMinutes };
  return { ...p, mode: 'on', ...atPick(plan.at) };
}

/** Switching mode: "On" takes now + the minutes; "In" the minutes up to the picked time when 1 to a week away, else 30. */
export function switchPick(p: TimePick, mode: 'in' | 'on', now: number): TimePick {
  if (mode === p.mode) return p;
  if (mode === 'on') {
    const ok = Number.isInteger(p.minutes) && p.minutes >= 1 && p.minutes <= PICK_MINUTES_MAX;
    return ok ? { ...p, mode, ...atPick(now + p.minutes * 60000) } : { ...p, mode };
  }
  const m = Math.round((pickedAt(p) - now) / 60000);
  return { ...p, mode, minutes: m >= 1 && m <= PICK_MINUTES_MAX ? m : 30 };
}

/** A quick time: "Tomorrow 9am" is "On" tomorrow at 09:00, the others "In" their minutes. */
export function quickPick(p: TimePick, value: (typeof QUICK_TIMES)[number][1], now: number): TimePick {
  return value === 'tomorrow' ? { ...p, mode: 'on', ...atPick(tomorrowNine(now)) } : { ...p, mode: 'in', minutes: value };
}

/** The quick time the pick matches, or null. */
export function pressedQuick(p: TimePick, now: number): (typeof QUICK_TIMES)[number][1] | null {
  if (p.mode === 'on') return pickedAt(p) === tomorrowNine(now) ? 'tomorrow' : null;
  const q = QUICK_TIMES.find(([, v]) => v === p.minutes);
  return q ? q[1] : null;
}

/** Removes an explicit time phrase from the text, leaving the rest. */
export function withoutPhrase(text: string, pick: TimePick, now: number): string {
  const plan = parseTimePhrase(text, pickChoice(pick), now);
  return plan.explicit ? plan.text : text;
}
