import { describe, expect, it } from 'vitest';
import { softwareBufferSize } from './softwareBufferSize';

describe('softwareBufferSize', () => {
  it.each([
    [280, 330, false, 350, 413],
    [280, 330, true, 210, 248],
    [560, 660, false, 367, 432],
    [560, 660, true, 212, 250],
  ])('%i x %i lite %s gives %i x %i', (w, h, lite, bw, bh) => {
    const s = softwareBufferSize(w, h, lite);
    expect([s.width, s.height]).toEqual([bw, bh]);
  });
});
