// DOM-free. Holding, dragging and dropping the pet, alike inside the host and
// in a browser tab: what a grab keeps so that a tap puts the pet back, how the
// drag's velocity follows the cursor, and the fall's gravity and bounce. Each
// placement keeps its own geometry (window pixels or the page's shift and
// lift) and passes its moves in.
import { clamp } from '../../shared';

/** Gravity while falling (logical px/s²). */
export const GRAVITY = 3000;
/** Drag velocity limits (logical px/s; vertical: downward positive). */
export const DRAG_VX = 2500;
export const DRAG_VY_UP = 2200;
export const DRAG_VY_DOWN = 2500;
/** What is left of the horizontal velocity after hitting an edge, reversed. */
const BOUNCE = -0.5;

/** The motion fields of a placement. `vx` is logical px/s; `vy` is in the placement's own px/s, downward positive. */
export interface Motion {
  held: boolean;
  falling: boolean;
  vx: number;
  vy: number;
}

/** One grab, from `take` to `letGo`. */
export class Grip<Spot> {
  /** The cursor's offset from the held point, in the placement's own px. */
  off = { x: 0, y: 0 };
  /** Where the pet was; none when it was caught falling, so a tap cannot put it back mid-air. */
  private spot: Spot | null = null;

  take(p: Motion, spot: Spot, off: { x: number; y: number }): void {
    this.spot = p.falling ? null : spot;
    this.off = off;
    p.held = true;
    p.falling = false;
    p.vx = 0;
    p.vy = 0;
  }

  /** Ends the grab: on a tap, the spot to put the pet back to (its velocities zeroed); null when it drops. */
  letGo(p: Motion, tap: boolean): Spot | null {
    p.held = false;
    const spot = this.spot;
    this.spot = null;
    if (!tap || spot === null) return null;
    p.vx = 0;
    p.vy = 0;
    return spot;
  }
}

/**
 * Smooths the drag velocity from this frame's move (dx, dy in the
 * placement's own px, dy downward); `d` is how many of those px make a
 * logical one.
 */
export function follow(p: Motion, dx: number, dy: number, dt: number, d = 1): void {
  if (dt <= 0) return;
  p.vx = clamp(0.7 * p.vx + (0.3 * dx) / dt / d, -DRAG_VX, DRAG_VX);
  p.vy = clamp(0.7 * p.vy + (0.3 * dy) / dt, -DRAG_VY_UP * d, DRAG_VY_DOWN * d);
}

/** One frame of free fall: gravity on `vy`; the move (dx, dy downward) in the placement's own px. */
export function fallStep(p: Motion, dt: number, d = 1): { dx: number; dy: number } {
  p.vy += GRAVITY * d * dt;
  return { dx: p.vx * d * dt, dy: p.vy * dt };
}

/** The pet hit a side edge: it bounces back, slower. */
export function bounce(p: Motion): void {
  p.vx *= BOUNCE;
}
