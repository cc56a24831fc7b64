import { describe, expect, it } from 'vitest';
import { frameRate, type FrameRateFlags } from './frameRate';

const none: FrameRateFlags = { dragging: false, slow: false, calm: false, settled: false, typing: false };

describe('frameRate', () => {
  // [what, awake, asleep, lite, act, pocket, far, flags, expected]
  const rows: [string, number, number, boolean, string, boolean, boolean, Partial<FrameRateFlags>, number][] = [
    ['dragged on a slow renderer', 30, 8, false, 'held', false, false, { dragging: true, slow: true }, 20],
    ['dragged, lite', 30, 8, true, 'held', false, false, { dragging: true }, 24],
    ['dragged, capped by awake', 15, 8, false, 'fall', false, false, { dragging: true }, 15],
    ['dragged wins over asleep', 30, 8, false, 'sleep', false, false, { dragging: true }, 30],
    ['asleep', 30, 8, false, 'sleep', false, false, {}, 6],
    ['asleep, lite', 30, 8, true, 'sleep', false, false, { calm: true, settled: true }, 5],
    ['asleep in the pocket', 30, 8, false, 'sleep', true, false, {}, 5],
    ['asleep, capped by asleep rate', 30, 3, false, 'sleep', false, false, {}, 3],
    ['typing', 30, 8, false, 'idle', true, false, { typing: true, calm: true, settled: true }, 8],
    ['settled', 30, 8, false, 'idle', false, false, { calm: true, settled: true }, 8],
    ['settled, far', 30, 8, false, 'idle', false, true, { calm: true, settled: true }, 6],
    ['settled, slow', 30, 8, false, 'idle', false, false, { calm: true, settled: true, slow: true }, 6],
    ['settled, pocket', 30, 8, false, 'idle', true, true, { calm: true, settled: true }, 5],
    ['calm', 30, 8, false, 'idle', false, false, { calm: true }, 12],
    ['calm, far', 30, 8, false, 'idle', false, true, { calm: true }, 8],
    ['calm, capped by awake', 10, 8, false, 'idle', false, false, { calm: true }, 10],
    ['moving', 30, 8, false, 'idle', false, false, {}, 30],
    ['moving, lite', 30, 8, true, 'idle', false, false, { slow: true }, 18],
    ['moving, slow', 30, 8, false, 'land', false, false, { slow: true }, 20],
  ];
  it.each(rows)('%s', (_what, awake, asleep, lite, act, pocket, far, flags, expected) => {
    expect(frameRate({ fps: { awake, asleep }, lite }, { act, pocket, far }, { ...none, ...flags })).toBe(expected);
  });
});
