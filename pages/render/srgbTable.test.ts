import { describe, expect, it } from 'vitest';
import { srgbIndex, srgbTable } from './srgbTable';

describe('srgbTable', () => {
  const t = srgbTable();
  it('has 1025 entries from 0 to 255', () => {
    expect(t.length).toBe(1025);
    expect(t[0]).toBe(0);
    expect(t[1024]).toBe(255);
  });
  it('is linear below the 0.0031308 knee and follows the power curve above it', () => {
    // index 3 is c = 0.00293, below the knee: 12.92c
    expect(t[3]).toBe(Math.round(255 * 12.92 * (3 / 1024)));
    // index 4 is c = 0.0039, above: the power curve
    expect(t[4]).toBe(Math.round(255 * (1.055 * Math.pow(4 / 1024, 1 / 2.4) - 0.055)));
    expect(t[512]).toBe(188); // mid grey
  });
  it('indexes a linear value with floor(1024c), clamped', () => {
    expect([srgbIndex(-1), srgbIndex(0.5), srgbIndex(0.9999), srgbIndex(1), srgbIndex(7), srgbIndex(NaN)]).toEqual([
      0, 512, 1023, 1024, 1024, 0,
    ]);
  });
});
