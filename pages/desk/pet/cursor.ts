import type { PetState } from './state';

/** What the cursor did this frame, handed to the interaction stage and the pose. */
export interface CursorSample {
  moved: boolean;
  /** Distance of the cursor from the pet's centre (logical px). */
  dist: number;
  /** Cursor offset from the pet's centre (logical px, y down). */
  cx: number;
  cy: number;
}

export function emptyCursorSample(): CursorSample {
  return { moved: false, dist: 0, cx: 0, cy: 0 };
}

/**
 * Cursor polls per second: fast while the owner handles the pet, slow when
 * it sleeps or the cursor is far away, so a resting pet costs little.
 */
export function cursorPollRate(held: boolean, falling: boolean, menuOpen: boolean, asleep: boolean, far: boolean, lite: boolean): number {
  if (held || falling || menuOpen) return 60;
  if (asleep) return 4;
  if (far) return 5;
  if (lite) return 8;
  return 12;
}

const SWITCH_WINDOW_MS = 5 * 60_000;

/**
 * Tracks cursor stillness, speed and direction reversals, and foreground
 * switches; fills `out` in place (no allocation per frame).
 */
export function sampleCursor(
  S: PetState,
  cursor: { x: number; y: number },
  abs: { x: number; y: number },
  fg: string | number | null,
  dt: number,
  time: number,
  nowMs: number,
  out: CursorSample,
): CursorSample {
  const ax = abs.x;
  const ay = abs.y;
  const dx = ax - S.ax;
  const dy = ay - S.ay;
  const d = Math.sqrt(dx * dx + dy * dy);
  out.moved = d > 3;
  if (out.moved) {
    S.speed = d / Math.max(S.sinceMove, 0.03);
    if (Math.abs(dx) > 20 && Math.sign(dx) !== S.dir) {
      S.dir = Math.sign(dx);
      S.flips.push(time);
      if (S.flips.length > 5) S.flips.shift();
    }
    S.wasStill = S.still;
    S.still = 0;
    S.sinceMove = 0;
    S.ax = ax;
    S.ay = ay;
  } else {
    S.still += dt;
    S.sinceMove += dt;
    if (S.sinceMove > 0.25) S.speed = 0;
  }

  if (fg !== S.fgId) {
    if (fg !== null && S.fgId !== null) S.switches.push(nowMs);
    S.fgId = fg;
  }
  if (S.switches.length > 0 && nowMs - S.switches[0]! > SWITCH_WINDOW_MS) S.switches.shift();

  out.cx = cursor.x;
  out.cy = cursor.y;
  out.dist = Math.sqrt(out.cx * out.cx + out.cy * out.cy);
  return out;
}
