import { describe, expect, it } from 'vitest';
import { toBase64Url } from '../../shared';
import vectors from './testing/vectors.json';
import type { SkyDrawing } from './drawing';
import { SKY_MAX_POINTS, playbackMs, pointCount } from './drawing';
import { simplify } from './simplify';
import { decodeTrace, encodeTrace, replyBase, validTrace } from './trace';

const cases = vectors.cases as { name: string; drawing: SkyDrawing; simplified: SkyDrawing; trace: string; decoded: SkyDrawing }[];
const bytes = (b: number[]): string => toBase64Url(Uint8Array.from(b));
/** One stroke of `n` points in `ink`, times 20 ms apart. */
const line = (n: number, ink = 0) => ({ ink, points: Array.from({ length: n }, (_, i) => ({ x: i % 360, y: (i * 7) % 198, t: i * 20 })) });

describe('trace vectors made apart from this code', () => {
  it.each(cases)('$name', (c) => {
    expect(simplify(c.drawing, SKY_MAX_POINTS)).toEqual(c.simplified);
    expect(encodeTrace(c.drawing)).toBe(c.trace);
    expect(decodeTrace(c.trace)).toEqual(c.decoded);
  });

  it('thins 300 points to exactly 224, keeping every stroke’s ends', () => {
    const c = cases.find((v) => v.name === '300 points thinned to 224')!;
    expect(pointCount(c.drawing)).toBe(300);
    const thin = simplify(c.drawing, SKY_MAX_POINTS);
    expect(pointCount(thin)).toBe(224);
    thin.forEach((s, i) => {
      const all = c.drawing[i]!.points;
      expect(s.points[0]).toEqual(all[0]);
      expect(s.points.at(-1)).toEqual(all.at(-1));
    });
  });
});

describe('drawings that do not encode', () => {
  const refused: [string, unknown][] = [
    ['no strokes', []],
    ['not a list', { ink: 0, points: [] }],
    ['17 strokes', Array.from({ length: 17 }, () => line(2))],
    ['an ink outside the five', [line(3, 5)]],
    ['a fractional ink', [line(3, 1.5)]],
    ['a stroke without points', [line(0)]],
    ['a stroke of 1025 points', [line(1025)]],
    ['a point that is not finite', [{ ink: 0, points: [{ x: 1, y: Number.NaN, t: 0 }] }]],
    ['a time that is not finite', [{ ink: 0, points: [{ x: 1, y: 1, t: Infinity }] }]],
  ];
  it.each(refused)('%s', (_name, d) => expect(encodeTrace(d)).toBeNull());

  it('16 strokes of 1024 points still fit', () => {
    const t = encodeTrace(Array.from({ length: 16 }, () => line(1024)))!;
    expect(t.length).toBeLessThanOrEqual(940);
    expect(pointCount(decodeTrace(t)!)).toBe(224);
  });
});

describe('traces that do not decode', () => {
  const ok = bytes([1, 2, 2, 10, 20, 0, 30, 40, 255]);
  const refused: [string, unknown][] = [
    ['not text', 42],
    ['empty', ''],
    ['longer than 940 characters', 'A'.repeat(944)],
    ['another version', bytes([2, 2, 2, 10, 20, 0, 30, 40, 255])],
    ['fewer than 6 bytes', bytes([1, 0, 1, 5, 5])],
    ['a trailing "="', `${bytes([1, 2, 1, 5, 5, 0])}=`],
    ['characters outside base64url', ok.replace(/.$/, '+')],
    ['low bits left in the last character', bytes([1, 2, 1, 5, 5, 0, 7]).replace(/.$/, (c) => String.fromCharCode(c.charCodeAt(0) + 1))],
    ['an ink outside the five', bytes([1, 5, 2, 10, 20, 0, 30, 40, 255])],
    ['a stroke of no points', bytes([1, 0, 0, 0, 2, 10, 20, 0, 30, 40, 255])],
    ['points cut short', bytes([1, 0, 2, 10, 20, 0, 30, 40])],
    ['a stroke header cut short', bytes([1, 0, 1, 5, 5, 0, 3])],
    ['times going back', bytes([1, 0, 3, 1, 1, 0, 2, 2, 200, 3, 3, 100])],
    ['times going back across strokes', bytes([1, 0, 2, 1, 1, 0, 2, 2, 200, 1, 2, 3, 3, 100, 4, 4, 255])],
    ['a first time that is not 0', bytes([1, 0, 2, 1, 1, 5, 2, 2, 255])],
    ['a last time byte below 255', bytes([1, 0, 2, 1, 1, 0, 2, 2, 254])],
    ['225 points', bytes([1, 0, 225, ...Array.from({ length: 225 }, (_, i) => [1, 1, i === 224 ? 255 : 0]).flat()])],
    ['17 strokes', bytes([1, ...Array.from({ length: 17 }, (_, i) => [0, 1, 1, 1, i === 16 ? 255 : 0]).flat()])],
  ];
  it.each(refused)('%s', (_name, t) => {
    expect(decodeTrace(t)).toBeNull();
    expect(validTrace(t)).toBe(false);
  });

  it('takes a single point, and 16 strokes', () => {
    expect(decodeTrace(bytes([1, 2, 1, 5, 5, 0]))).toEqual([{ ink: 2, points: [{ x: (5 * 360) / 255, y: (5 * 198) / 255, t: 0 }] }]);
    expect(validTrace(bytes([1, ...Array.from({ length: 16 }, (_, i) => [0, 1, 1, 1, i === 15 ? 255 : 0]).flat()]))).toBe(true);
  });
});

describe('drawing on a received trace', () => {
  it('gives the drawing in milliseconds of its playback', () => {
    const t = bytes([1, 2, 2, 10, 20, 0, 30, 40, 255]);
    const ms = playbackMs(decodeTrace(t)!);
    expect(ms).toBe(1400 + 23 * 2 + 160);
    expect(replyBase(t)![0]!.points.map((p) => p.t)).toEqual([0, ms]);
  });

  it('refuses a drawing that already has 16 strokes', () => {
    const full = encodeTrace(Array.from({ length: 16 }, () => line(14)))!;
    expect(decodeTrace(full)).toHaveLength(16);
    expect(replyBase(full)).toBeNull();
  });

  it('plays 224 points in 16 strokes for 5800 ms at most', () => {
    expect(playbackMs(decodeTrace(encodeTrace(Array.from({ length: 16 }, () => line(14))))!)).toBe(5800);
  });
});
