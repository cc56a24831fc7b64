import { describe, expect, it } from 'vitest';
import { INK_MINT, INK_ROSE, pointCount } from './drawing';
import { HALF_HEART_TRACE, SKY_SHAPES, finishingHalf, skyShape, twinkle } from './shapes';
import { decodeTrace, encodeTrace } from './trace';

describe('shapes', () => {
  it.each(SKY_SHAPES.map((s) => s.name))('%s encodes whole and stays on the area', (name) => {
    const d = skyShape(name);
    const t = encodeTrace(d)!;
    const back = decodeTrace(t)!;
    expect(back.map((s) => s.points.length)).toEqual(d.map((s) => s.points.length));
    for (const s of d) for (const p of s.points) {
      expect(p.x).toBeGreaterThanOrEqual(0);
      expect(p.x).toBeLessThanOrEqual(360);
      expect(p.y).toBeGreaterThanOrEqual(0);
      expect(p.y).toBeLessThanOrEqual(198);
    }
  });

  it('the two halves of the heart meet at its top and its tip', () => {
    const left = skyShape('half')[0]!.points;
    const right = finishingHalf(INK_MINT).points;
    expect(right[0]).toEqual(left[0]);
    expect(right.at(-1)!.x).toBeCloseTo(left.at(-1)!.x, 9);
    expect(right.at(-1)!.y).toBeCloseTo(left.at(-1)!.y, 9);
    expect(right[10]!.x - 180).toBeCloseTo(180 - left[10]!.x, 9);
    expect(right.map((p) => p.t)).toEqual(left.map((p) => p.t));
  });

  it('the half heart is recognised by its trace', () => {
    expect(encodeTrace(skyShape('half'))).toBe(HALF_HEART_TRACE);
    expect(encodeTrace(skyShape('heart'))).not.toBe(HALF_HEART_TRACE);
  });

  it('a twinkle on an empty sky goes to the first spot at full size', () => {
    const s = twinkle([], INK_ROSE);
    expect(s.points).toHaveLength(9);
    expect(s.points[0]).toEqual({ x: 290, y: 40 - 13, t: 0 });
    expect(s.points[4]).toEqual({ x: 290, y: 40 + 13, t: 4 * 51 });
  });

  it('a twinkle finds the emptiest spot and shrinks where the sky is full', () => {
    // A point on the first spot leaves the second the most room.
    const s = twinkle([{ ink: 0, points: [{ x: 290, y: 40, t: 0 }] }], INK_ROSE);
    expect(s.points[0]).toEqual({ x: 72, y: 144 - 13, t: 0 });
    const crowded = [{ ink: 0, points: [[290, 40], [72, 144], [86, 30], [303, 141], [160, 28], [37, 75], [221, 160], [326, 84]].map(([x, y]) => ({ x: x! + 5, y: y!, t: 0 })) }];
    const small = twinkle(crowded, INK_ROSE);
    expect(small.points[0]!.y).toBe(40 - 6);
    expect(pointCount([small])).toBe(9);
  });
});
