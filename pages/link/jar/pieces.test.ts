import { describe, expect, it } from 'vitest';
import { createJarPieceModel, pieceKinds, pieceSlots } from '.';

const tally = (kinds: string[]) => kinds.reduce<Record<string, number>>((a, k) => ((a[k] = (a[k] ?? 0) + 1), a), {});

describe('the pieces in the jar', () => {
  it.each([
    ['61 pieces’ worth', 60, 60],
    ['61 pieces’ worth in lite mode', 24, 24],
  ])('%s shows %i, every kind getting at least one', (_name, cap, shown) => {
    const counts = { pat: 40, kiss: 10, water: 5, days: 3, focus: 2, night: 1 };
    const kinds = pieceKinds(counts, cap);
    expect(kinds).toHaveLength(shown);
    expect(new Set(kinds)).toEqual(new Set(Object.keys(counts)));
    // Hearts and stars come first, then the marbles in the jar's own order.
    expect(kinds.slice(0, 6)).toEqual(['kiss', 'days', 'pat', 'focus', 'water', 'night']);
  });

  it('shares pieces by count, earlier kinds winning ties, and gives a kind none when too few', () => {
    expect(tally(pieceKinds({ hug: 30, pat: 10 }, 8))).toEqual({ hug: 6, pat: 2 });
    expect(tally(pieceKinds({ hug: 5, pat: 5 }, 60))).toEqual({ hug: 5, pat: 5 });
    expect(pieceKinds({ pat: 3, hug: 1, kiss: 2, water: 1 }, 2)).toEqual(['kiss', 'hug']);
    expect(pieceKinds({ pat: 0, dance: 4, hug: Number.NaN }, 60)).toEqual([]);
  });

  it('rests every piece inside the glass, layer above layer', () => {
    for (const n of [1, 8, 9, 28, 29, 60]) {
      const slots = pieceSlots(n);
      expect(slots).toHaveLength(n);
      for (const s of slots) expect(Math.hypot(s.x, s.z)).toBeLessThan(0.385);
      expect(slots[0]!.y).toBeCloseTo(-0.365);
      for (let i = 1; i < n; i++) expect(slots[i]!.y).toBeGreaterThanOrEqual(slots[i - 1]!.y);
    }
    // Within a layer the front (larger z) fills first, the middle before the sides.
    const [a, b] = pieceSlots(2);
    expect(a!.z).toBeGreaterThanOrEqual(b!.z);
  });

  it('drops the pieces in for 1.18 seconds, or sets them at rest at once', () => {
    const m = createJarPieceModel();
    m.fill({ hug: 3, pat: 4 }, 60, true);
    const rest = createJarPieceModel();
    rest.fill({ hug: 3, pat: 4 }, 60, false);
    expect(rest.settle(0.1)).toBe(false);
    expect(m.pieces[0]!.y).toBeGreaterThan(rest.pieces[0]!.y);
    let t = 0;
    while (m.settle(0.1)) t += 0.1;
    expect(t).toBeCloseTo(1.1, 5);
    expect(m.pieces.map((p) => [p.x, p.y, p.z])).toEqual(rest.pieces.map((p) => [p.x, p.y, p.z]));
    expect(m.wobble).toBeCloseTo(0);
    // One of each first, then the kind furthest behind its share, the earlier on a tie.
    expect(m.pieces.map((p) => p.shape)).toEqual(['heart', 'marble', 'marble', 'heart', 'marble', 'heart', 'marble']);
  });
});
