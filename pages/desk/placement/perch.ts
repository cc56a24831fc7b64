// DOM-free. When a falling pet lands on the top edge of the window in front,
// and when a pet standing there slips off. All in physical desktop px.
import type { Bounds } from './monitorBounds';
import type { SenseReading, SenseWindow } from './petPlacement';
import type { WindowMover } from './windowMover';

/** The pet window's geometry the rules look at. */
export type PerchGeometry = Pick<WindowMover, 'x' | 'y' | 'winW' | 'winH' | 'petW' | 'petH' | 'sink'>;

/**
 * A falling pet whose feet crossed the window's top edge this frame (from
 * `prevBottom`) lands there when it is well inside the window's width, the
 * window is not maximised, its top is not crowded against the screen top
 * and the perch is not almost on the floor.
 */
export function landsOn(fg: SenseWindow, w: PerchGeometry, prevBottom: number, b: Bounds): boolean {
  if (fg.max) return false;
  const line = fg.t + w.sink;
  const bottom = w.y + w.winH;
  const cx = w.x + w.winW / 2;
  const margin = 0.2 * w.petW;
  return (
    prevBottom <= line + 3 &&
    bottom >= line &&
    cx > fg.l + margin &&
    cx < fg.r - margin &&
    fg.t > b.top + 0.5 * w.petH &&
    line - w.winH < b.floor - 0.3 * w.petH
  );
}

/**
 * The pet keeps standing while its window is there with the same top edge,
 * the pet is still over it, and no other window in front covers its feet.
 */
export function perchHolds(perch: SenseWindow, reading: SenseReading, w: PerchGeometry): boolean {
  const p = reading.perch;
  const cx = w.x + w.winW / 2;
  const bottom = w.y + w.winH;
  const fg = reading.fg;
  const covered = fg !== null && fg.id !== perch.id && fg.l < cx && cx < fg.r && fg.t + w.sink + 4 < bottom && bottom < fg.b;
  return !(!p || p.id !== perch.id || p.t !== perch.t || cx < p.l || cx > p.r || covered);
}
