/**
 * The envelopes the gesture clips are built from; x is the clip's
 * normalised time in [0, 1).
 */

/** Smoothstep of x between a and b. */
export function S(x: number, a: number, b: number): number {
  const u = Math.min(1, Math.max(0, (x - a) / (b - a)));
  return u * u * (3 - 2 * u);
}

/** Rises between a and b, falls between c and d. */
export function E(x: number, a: number, b: number, c: number, d: number): number {
  return S(x, a, b) * (1 - S(x, c, d));
}

/** The standard in-and-out envelope. */
export function W(x: number): number {
  return E(x, 0, 0.18, 0.79, 1);
}
