// Special days: when each comes next, and the day field's rules.
import type { SpecialDay } from '../shared';

export const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'] as const;
export const SPECIAL_DAYS_MAX = 20;

/** Days in a month of the leap year 2000, so February allows 29. */
export function daysInMonth(m: number): number {
  return new Date(2000, m, 0).getDate();
}

/** The day as typed, as a whole number within the month (1 when empty or not a number). */
export function clampDay(typed: string | number, m: number): number {
  const n = Math.trunc(Number(typed));
  if (!Number.isFinite(n) || typed === '' || n < 1) return 1;
  return Math.min(n, daysInMonth(m));
}

/** The next occurrence (its last millisecond, local time) within 8 years, or null. */
export function nextOccurrence(day: Pick<SpecialDay, 'm' | 'd'>, now: number): number | null {
  const year = new Date(now).getFullYear();
  for (let y = year; y <= year + 8; y++) {
    const at = new Date(y, day.m - 1, day.d, 23, 59, 59, 999);
    if (at.getMonth() !== day.m - 1 || at.getDate() !== day.d) continue;
    if (at.getTime() >= now) return at.getTime();
  }
  return null;
}

/** The day that comes next, for the tear-off calendar. */
export function comingDay(days: readonly SpecialDay[], now: number): SpecialDay | null {
  let best: SpecialDay | null = null;
  let bestAt = Infinity;
  for (const d of days) {
    const at = nextOccurrence(d, now);
    if (at !== null && at < bestAt) {
      best = d;
      bestAt = at;
    }
  }
  return best;
}
