import { describe, expect, it } from 'vitest';
import { footprint } from './footprint';

describe('footprint', () => {
  it.each([
    // size, window w × h, canvas cw × ph
    [0.6, 300, 308, 168, 198],
    [1.6, 448, 638, 448, 528],
    [0.25, 300, 308, 70, 83],
    [1, 300, 440, 280, 330],
  ])('size %f gives a %i × %i window and a %i × %i canvas', (size, w, h, cw, ph) => {
    const fp = footprint(size);
    expect([fp.w, fp.h, fp.cw, fp.ph]).toEqual([w, h, cw, ph]);
  });

  it('makes room for a visitor on both sides', () => {
    const fp = footprint(0.6, 124);
    expect([fp.cw, fp.w]).toEqual([168 + 248, 300 + 248]);
  });
});
