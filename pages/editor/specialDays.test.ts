import { describe, expect, it } from 'vitest';
import { clampDay, comingDay, nextOccurrence } from './specialDays';

describe('special days', () => {
  it('finds 29 February in the coming leap year', () => {
    const now = new Date(2026, 2, 1).getTime();
    expect(new Date(nextOccurrence({ m: 2, d: 29 }, now)!).getFullYear()).toBe(2028);
    expect(nextOccurrence({ m: 4, d: 31 }, now)).toBeNull();
  });

  it('counts the day itself until its end', () => {
    const now = new Date(2026, 4, 6, 23, 0).getTime();
    expect(comingDay([{ label: 'b', m: 12, d: 1 }, { label: 'a', m: 5, d: 6 }], now)?.label).toBe('a');
  });

  it.each([
    ['31', 4, 30],
    ['', 4, 1],
    ['x', 1, 1],
    ['29', 2, 29],
    ['7.8', 3, 7],
  ] as const)('clamps day %s of month %i to %i', (typed, m, want) => expect(clampDay(typed, m)).toBe(want));
});
