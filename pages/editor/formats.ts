// How the settings show their values. Numbers follow the owner's locale.
import { defaultConfig } from '../shared';

function locale(): string | undefined {
  return typeof navigator !== 'undefined' ? navigator.language : undefined;
}

function num(v: number, digits = 0): string {
  try {
    return new Intl.NumberFormat(locale(), { maximumFractionDigits: digits }).format(v);
  } catch {
    return String(v);
  }
}

/** 0.6 → "60%". */
export function percent(v: number): string {
  return `${num(Math.round(100 * v))}%`;
}

/** Minutes below an hour as "45 min", longer as hours with one decimal: 90 → "1.5 h", 60 → "1 h". */
export function minutes(v: number): string {
  if (v < 60) return `${num(v)} min`;
  return `${num(Math.round(v / 6) / 10, 1)} h`;
}

/** An hour of the day past midnight wraps: 23.5 → "23:30", 25 → "1:00". */
export function hourOfDay(v: number): string {
  let h = Math.floor(v);
  let mm = Math.round((v - h) * 60);
  if (mm === 60) {
    h += 1;
    mm = 0;
  }
  return `${((h % 24) + 24) % 24}:${String(mm).padStart(2, '0')}`;
}

/** A whole count with the locale's thousands separators. */
export function count(v: number): string {
  return num(v);
}

const DEFAULT_NAME = defaultConfig().name;

/** The pet's name as the heading and the window title show it: the default name while the field is blank. */
export function shownName(name: string): string {
  return name.trim() ? name : DEFAULT_NAME;
}

/** A time as the owner's locale writes it: a date ("medium" or "long"), with the short time when asked. */
export function localWhen(at: number, date: 'medium' | 'long', withTime = false): string {
  const d = new Date(at);
  try {
    return withTime ? d.toLocaleString(locale(), { dateStyle: date, timeStyle: 'short' }) : d.toLocaleDateString(locale(), { dateStyle: date });
  } catch {
    return withTime ? d.toLocaleString() : d.toDateString();
  }
}
