// The three things page logic must never reach for directly: the time, chance
// and the page's storage. Logic takes them as arguments (with these defaults),
// so tests can hand in a clock they advance, a seeded random source and an
// in-memory store that fails on demand.

/** A source of the current time in milliseconds since 1970. */
export interface Clock {
  now(): number;
}

/** Returns a number uniform in [0, 1), like `Math.random`. */
export type RandomSource = () => number;

/** The part of the web storage interface the pages use. Any call may throw. */
export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  key(index: number): string | null;
  readonly length: number;
}

/** The real clock. */
export const systemClock: Clock = { now: () => Date.now() };

/** The platform's ordinary (not cryptographic) random source. */
export const systemRandom: RandomSource = () => Math.random();

/**
 * The page's local storage, or null where there is none. Merely touching
 * `localStorage` throws in some sandboxed or storage-disabled contexts.
 */
export function pageStorage(): StorageLike | null {
  try {
    const s = (globalThis as { localStorage?: StorageLike }).localStorage;
    return s ?? null;
  } catch {
    return null;
  }
}
