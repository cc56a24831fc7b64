// DOM-free. The calendar side of the pet's day: days together, the
// wind-down window, special days and the order of gift letters. All of it
// reads local time from the given instant, so a fake clock drives it.
import type { RandomSource, SpecialDay } from '../../shared';

const DAY_MS = 86_400_000;

/** Days together: whole 24-hour periods since the first run, plus one. */
export function daysTogether(born: number, now: number): number {
  if (!(born > 0) || now < born) return 1;
  return Math.floor((now - born) / DAY_MS) + 1;
}

/** The clock time in hours on the night's scale: before noon counts as after midnight (1:30 is 25.5). */
export function nightHours(d: Date): number {
  const h = d.getHours() + d.getMinutes() / 60;
  return d.getHours() < 12 ? h + 24 : h;
}

/** Within the wind-down window: from bedtime for six hours (23.5 runs to 05:29). */
export function inWindDownWindow(d: Date, bedtime: number): boolean {
  const h = nightHours(d);
  return h >= bedtime && h < bedtime + 6;
}

/** The owner's special days that fall on this local date, in the order given. */
export function specialDaysOn(dates: readonly SpecialDay[], d: Date): SpecialDay[] {
  const m = d.getMonth() + 1;
  const day = d.getDate();
  return dates.filter((s) => s.m === m && s.d === day);
}

/** The first letter queue: 1..n−1 shuffled, then 0 last, so letter 0 is taken first. */
export function introQueue(n: number, random: RandomSource): number[] {
  const rest = shuffled(
    Array.from({ length: Math.max(0, n - 1) }, (_, i) => i + 1),
    random,
  );
  return n > 0 ? [...rest, 0] : [];
}

/**
 * Takes the next gift letter from the end of the queue, refilling it with
 * every index in random order when it is empty or names a letter that is gone.
 * Returns the index and the queue left.
 */
export function takeLetter(queue: readonly number[], n: number, random: RandomSource): { index: number; queue: number[] } | null {
  if (n <= 0) return null;
  let q = [...queue];
  if (q.length === 0 || q.some((i) => i >= n)) {
    q = shuffled(
      Array.from({ length: n }, (_, i) => i),
      random,
    );
  }
  const index = q.pop()!;
  return { index, queue: q };
}

function shuffled(list: number[], random: RandomSource): number[] {
  for (let i = list.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [list[i], list[j]] = [list[j]!, list[i]!];
  }
  return list;
}
