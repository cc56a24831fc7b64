import type { RandomSource } from '../../pages/shared';

/**
 * A random JSON value for fuzz-style tests, biased toward the keys and
 * awkward values the normalisers meet (member names of records, numbers at
 * range edges, numeric text, control characters, prototype names).
 */
export function randomJson(r: RandomSource, keys: readonly string[], depth = 0): unknown {
  const k = Math.floor(r() * (depth > 3 ? 6 : 9));
  switch (k) {
    case 0: return null;
    case 1: return r() < 0.5;
    case 2: return [0, -1, 1e12, 0.5, NaN, 2, 13, 1.7e12, -2.3e12, 2 ** 60][Math.floor(r() * 10)];
    case 3: return ['', 'poke', '#ABCDEF', 'crown', '2', 'x\ty', '__proto__', 'partner', 'week', 'a', 'b', '1700000000000'][Math.floor(r() * 12)];
    case 4: return 3.25;
    case 5: return 'text';
    case 6:
    case 7: return Array.from({ length: Math.floor(r() * 5) }, () => randomJson(r, keys, depth + 1));
    default: {
      const o: Record<string, unknown> = {};
      for (let i = Math.floor(r() * 7); i > 0; i--) o[keys[Math.floor(r() * keys.length)]!] = randomJson(r, keys, depth + 1);
      return o;
    }
  }
}

/** `randomJson` passed through JSON text, as it would come out of storage. */
export function randomStoredJson(r: RandomSource, keys: readonly string[]): unknown {
  return JSON.parse(JSON.stringify(randomJson(r, keys)) ?? 'null');
}
