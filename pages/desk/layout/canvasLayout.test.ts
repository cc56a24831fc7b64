import { describe, expect, it } from 'vitest';
import { awayPlacement, bubblePlacement } from '../bubble/layout';
import { canvasPlacement, canvasPoint, canvasTransform, LAYOUT_KEY_SIZE, updateLayoutKey, type CanvasLayoutInput } from './canvasLayout';
import { pocketView } from './sideChooser';

const base: CanvasLayoutInput = {
  shift: -68.4,
  duck: 0,
  lift: 0,
  ph: 198,
  pageWidth: 300,
  pageHeight: 308,
  bubbleTextLength: -1,
  bubbleButtons: 0,
  away: false,
  menuZoom: 1,
  view: { scale: 1, shift: 0, lift: 0 },
};

describe('canvas layout', () => {
  it('keeps its key through sub-pixel moves and changes it for anything that shows', () => {
    const key = new Float64Array(LAYOUT_KEY_SIZE).fill(NaN);
    expect(updateLayoutKey(base, key)).toBe(true);
    expect(updateLayoutKey({ ...base, shift: -68.2 }, key)).toBe(false);
    for (const change of [
      { shift: -69.6 },
      { duck: 0.1 },
      { pageHeight: 400 },
      { bubbleTextLength: 12 },
      { bubbleButtons: 2 },
      { away: true },
      { menuZoom: 0.5 },
      { view: { scale: 0.45, shift: 0, lift: 0 } },
      { view: { scale: 1, shift: 0, lift: 30 } },
    ]) {
      expect(updateLayoutKey({ ...base, ...change }, key)).toBe(true);
      updateLayoutKey(base, key);
    }
  });

  it('moves and scales the canvas from its bottom-centre anchor', () => {
    const at = canvasPlacement({ ...base, duck: 0.1, view: { scale: 0.5, shift: 10, lift: 4 }, menuZoom: 0.8 });
    expect(at).toEqual({ x: -58, y: 20 - 4, scale: 0.4, duckOffset: 20 });
    expect(canvasTransform(at)).toBe('translate(calc(-50% + -58px), 16px) scale(0.4)');
  });

  it.each([
    ['full size', { scale: 1, shift: 0, lift: 0 }, 0, 1],
    ['ducking, the menu zoomed out', { scale: 1, shift: 0, lift: 0 }, 0.1, 0.6],
    ['small in the left corner', pocketView(0.6, 'left', 740), 0, 1],
    ['small, the menu zoomed out', pocketView(0.6, 'right', 740), 0.05, 0.5],
  ])('maps a point on the drawn pet back onto its canvas for hit tests: %s', (_name, view, duck, menuZoom) => {
    // Where the canvas point (20, 30) from its centre is drawn: the canvas
    // scales about its bottom centre, then moves.
    const at = canvasPlacement({ ...base, view, duck, menuZoom });
    const drawnX = view.shift + at.scale * 20;
    const drawnY = at.y + base.ph / 2 - at.scale * (base.ph / 2 - 30);
    const p = canvasPoint({ duck, lift: 0, ph: base.ph, menuZoom, view }, drawnX, drawnY);
    expect(p.x).toBeCloseTo(20, 6);
    expect(p.y).toBeCloseTo(30, 6);
  });
});

describe('bubble and away marker', () => {
  const bubble = {
    pageWidth: 300,
    pageHeight: 308,
    shift: 0,
    ph: 198,
    headLine: 0.736,
    duckOffset: 0,
    lift: 0,
    asking: false,
    width: 200,
    height: 80,
  };

  it.each([
    // shift, expected left and tail
    [0, 50, 100],
    [-140, 6, 18], // pet at the very left: bubble kept 6 px in, tail as far left as it goes
    [140, 94, 182],
  ])('with the pet %i px off centre the bubble stands at %i with its tail at %i', (shift, left, tail) => {
    const b = bubblePlacement({ ...bubble, shift });
    expect([b.left, b.tail]).toEqual([left, tail]);
    expect(b.bottom).toBe(Math.round(198 * 0.736));
  });

  it('keeps a tall bubble inside the page and follows a duck', () => {
    expect(bubblePlacement({ ...bubble, height: 200 }).bottom).toBe(308 - 200 - 6);
    expect(bubblePlacement({ ...bubble, duckOffset: 20 }).bottom).toBe(146 - 20);
    expect(bubblePlacement({ ...bubble, asking: true, lift: 30 }).bottom).toBe(146 + 30);
  });

  it('centres the away marker on where the pet stood', () => {
    expect(awayPlacement(300, 0, { shift: 0, lift: 0 }, 60)).toEqual({ left: 120, bottom: 14 });
    expect(awayPlacement(300, -200, { shift: 0, lift: 8 }, 60)).toEqual({ left: 4, bottom: 8 });
  });
});
