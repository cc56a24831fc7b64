import { describe, expect, it } from 'vitest';
import { cursorPollRate, emptyCursorSample, sampleCursor } from './cursor';
import { createPetState } from './state';

describe('cursor sampling', () => {
  it('counts a move only past 3 px, and times stillness and speed', () => {
    const S = createPetState(0, () => 0.5);
    const out = emptyCursorSample();
    const at = (x: number, y: number, t: number) => sampleCursor(S, { x: x - 500, y }, { x, y }, null, 0.1, t, t * 1000, out);
    at(500, 0, 0);
    expect(out.moved).toBe(true);
    at(502, 2, 0.1);
    expect(out.moved).toBe(false);
    expect(S.still).toBeCloseTo(0.1);
    at(502, 2, 0.2);
    at(502, 2, 0.3);
    expect(S.speed).toBe(0);
    at(560, 0, 0.4);
    expect(out.moved).toBe(true);
    // 60 px over the 0.3 s since the last counted move.
    expect(S.speed).toBeCloseTo(60 / 0.3);
    expect(S.wasStill).toBeCloseTo(0.3);
    expect(out.dist).toBeCloseTo(60);
  });

  it('remembers the last five direction reversals of big horizontal moves', () => {
    const S = createPetState(0, () => 0.5);
    const out = emptyCursorSample();
    let x = 0;
    for (let i = 0; i < 8; i++) {
      x += i % 2 === 0 ? 50 : -50;
      sampleCursor(S, { x, y: 0 }, { x, y: 0 }, null, 0.1, i, i * 1000, out);
    }
    expect(S.flips).toEqual([3, 4, 5, 6, 7]);
    // A small jiggle is no reversal.
    sampleCursor(S, { x: x + 10, y: 0 }, { x: x + 10, y: 0 }, null, 0.1, 9, 9000, out);
    expect(S.flips).toHaveLength(5);
    expect(S.flips[4]).toBe(7);
  });

  it('notes foreground switches between real windows for five minutes', () => {
    const S = createPetState(0, () => 0.5);
    const out = emptyCursorSample();
    const fg = (id: number | null, ms: number) => sampleCursor(S, { x: 0, y: 0 }, { x: 0, y: 0 }, id, 0.1, ms / 1000, ms, out);
    fg(null, 0);
    fg(1, 1000);
    fg(2, 2000);
    fg(null, 3000);
    fg(3, 4000);
    fg(4, 5000);
    expect(S.switches).toEqual([2000, 5000]);
    fg(4, 2000 + 5 * 60_000 + 1);
    expect(S.switches).toEqual([5000]);
  });

  it.each([
    [{ held: true }, 60],
    [{ falling: true }, 60],
    [{ menuOpen: true, asleep: true }, 60],
    [{ asleep: true, far: true }, 4],
    [{ far: true, lite: true }, 5],
    [{ lite: true }, 8],
    [{}, 12],
  ] as const)('polls the cursor at the rate of the moment: %o → %i per second', (f, rate) => {
    const g = { held: false, falling: false, menuOpen: false, asleep: false, far: false, lite: false, ...f };
    expect(cursorPollRate(g.held, g.falling, g.menuOpen, g.asleep, g.far, g.lite)).toBe(rate);
  });
});
