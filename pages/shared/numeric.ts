// Small numeric helpers every animation uses. Times are in seconds.
import { type RandomSource, systemRandom } from './inject';

/** `value` limited to [lo, hi]; when lo exceeds hi the result is hi. */
export function clamp(value: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, value));
}

/** Frame-rate independent exponential approach of `current` to `target`; `rate` is per second. */
export function damp(current: number, target: number, rate: number, dt: number): number {
  return current + (target - current) * (1 - Math.exp(-rate * dt));
}

/**
 * One step of a damped spring pulling `offset` to 0, in sub-steps of at most
 * 1/60 s so a long frame cannot make a stiff spring explode.
 */
export function springStep(offset: number, velocity: number, dt: number, stiffness: number, damping: number): [number, number] {
  if (Math.abs(offset) < 0.0001 && Math.abs(velocity) < 0.001) return [0, 0];
  const n = Math.max(1, Math.ceil(dt * 60));
  const h = dt / n;
  let x = offset;
  let v = velocity;
  for (let i = 0; i < n; i++) {
    v += (-stiffness * x - damping * v) * h;
    x += v * h;
  }
  return [x, v];
}

export function lerp(a: number, b: number, t: number): number {
  return a + (b - a) * t;
}

/** A number uniform in [lo, hi). */
export function randRange(lo: number, hi: number, random: RandomSource = systemRandom): number {
  return lo + random() * (hi - lo);
}

/** One element of `list` at random (undefined for an empty list). */
export function pick<T>(list: readonly T[], random: RandomSource = systemRandom): T {
  return list[Math.floor(random() * list.length)] as T;
}

/**
 * The local calendar date as the browser writes it ("Mon Jan 01 2024"); records
 * that remember something was done today compare this text.
 */
export function todayKey(now: number = Date.now()): string {
  return new Date(now).toDateString();
}

/** A whole number in the owner's number format ("1,234"); the plain digits where formats are missing. */
export function localNumber(n: number): string {
  const v = Math.floor(n);
  try {
    const lang = typeof navigator !== 'undefined' ? navigator.language : undefined;
    return new Intl.NumberFormat(lang, { maximumFractionDigits: 0 }).format(v);
  } catch {
    return String(v);
  }
}
