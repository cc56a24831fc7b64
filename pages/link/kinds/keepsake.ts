// A keepsake of a shared memory: {day, mark}, exactly these two members,
// the day a real calendar date from 0001-01-01. DOM-free.
import { isPlainObject } from '../../shared';

export const KEEPSAKE_MARKS: readonly string[] = ['heart', 'star', 'flower', 'moon'];

const DAY_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

function realDay(text: string): boolean {
  const m = DAY_TEXT.exec(text);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return false;
  const date = new Date(0);
  date.setUTCFullYear(y, mo - 1, d);
  return date.getUTCFullYear() === y && date.getUTCMonth() === mo - 1 && date.getUTCDate() === d;
}

export function validKeepsake(v: unknown): v is { day: string; mark: string } {
  if (!isPlainObject(v) || Object.keys(v).length !== 2) return false;
  return typeof v.day === 'string' && realDay(v.day) && typeof v.mark === 'string' && KEEPSAKE_MARKS.includes(v.mark);
}
