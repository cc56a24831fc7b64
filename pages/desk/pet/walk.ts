import { clamp } from '../../shared';
import type { PetState } from './state';

/** The placement's part in walking. */
export interface WalkPlacement {
  walk(dx: number, beyond?: number): boolean;
  where(): { x: number; lo: number; hi: number };
}

/**
 * Signed distance to walk from `x` toward `target` within [lo, hi] widened
 * by `beyond`. Without overshoot, a spot to avoid that lies ahead (and that
 * the pet is not standing in) shortens the walk to the spot's near edge.
 */
export function walkDistance(
  x: number,
  target: number,
  range: { lo: number; hi: number },
  beyond: number,
  avoid: ReadonlyArray<{ x: number; r: number }>,
): number {
  let to = clamp(target, range.lo - beyond, range.hi + beyond);
  if (beyond === 0) {
    const dir = Math.sign(to - x);
    for (const s of avoid) {
      if (Math.abs(x - s.x) <= s.r) continue;
      const edge = s.x - dir * s.r;
      const ahead = dir > 0 ? s.x > x && edge < to : s.x < x && edge > to;
      if (ahead) to = edge;
    }
  }
  return to - x;
}

/** Sets up a walk to `target`; false when there is nothing to walk. */
export function beginWalk(S: PetState, dist: number, pace: number, beyond: number): boolean {
  if (Math.abs(dist) < 4) return false;
  S.pace = pace;
  S.beyond = beyond;
  S.walk = dist;
  return true;
}

/** One frame of walking: moves the pet and advances the walk cycle. */
export function stepWalk(S: PetState, P: WalkPlacement, dt: number): void {
  const step = Math.sign(S.walk) * Math.min(Math.abs(S.walk), S.pace * dt);
  const inside = P.walk(step, S.beyond);
  S.walk -= step;
  S.walkPh += dt * (6 + 0.085 * Math.min(S.pace, 400));
  if (Math.abs(S.walk) < 1 || !inside) {
    S.walk = 0;
    S.beyond = 0;
  }
}

/** -1 when the left end of the range is nearer, else +1. */
export function nearerSide(w: { x: number; lo: number; hi: number }): number {
  return w.x - w.lo < w.hi - w.x ? -1 : 1;
}
