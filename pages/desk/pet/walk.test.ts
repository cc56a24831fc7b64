import { describe, expect, it } from 'vitest';
import { walkDistance } from './walk';

describe('walking toward a target', () => {
  const range = { lo: 100, hi: 1800 };
  const wary = [{ x: 700, r: 70 }];

  it.each([
    ['stops at the near edge of a spot to avoid', 400, 1000, 0, wary, 630 - 400],
    ['from the other side, stops at its other edge', 1200, 300, 0, wary, 770 - 1200],
    ['is not shortened when it starts inside the spot', 690, 1000, 0, wary, 310],
    ['ignores a spot behind it', 900, 1500, 0, wary, 600],
    ['keeps to the range', 900, 5000, 0, [], 900],
    ['may overshoot by the allowed amount, and then ignores spots', 400, 3000, 150, wary, 1550],
  ] as const)('%s', (_name, x, target, beyond, avoid, want) => {
    expect(walkDistance(x, target, range, beyond, avoid)).toBeCloseTo(want);
  });
});
