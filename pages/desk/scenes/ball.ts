// The ball game ("Play ball"): the ball rolls along the pet's walking range,
// the owner taps it toward the pet and the pet walks behind it and bats it
// away again. The ball lives in desktop px along the floor; the rig draws it
// beside the pet in pet units.
import { clamp } from '../../shared';
import type { SceneContext } from '../behaviour/types';
import type { SceneRun, SceneWait } from '../life/life';

/** The ball's rest height and its radius (pet units). */
const REST_Y = 0.18;
const RADIUS = 0.178;
/** Depth in front of the pet. */
const DEPTH = 0.52;
const GRAVITY = 9.8;
/** Floor speed (px/s) below which a batted ball counts as stopped. */
const STOPPED = 12;

/** One pet unit in desktop px for a pet of this size. */
export const ballUnit = (size: number): number => 73.5 * size;

/** The ball's state: desktop x and floor speed (px), height and vertical speed (units), roll. */
export interface BallState {
  x: number;
  vx: number;
  y: number;
  vy: number;
  roll: number;
}

export function newBall(x: number): BallState {
  return { x, vx: 0, y: REST_Y, vy: 0, roll: 0 };
}

/** A tap rolls the ball toward the pet and, unless motion is reduced, up into the air. */
export function tapBall(ball: BallState, petX: number, unit: number, reduced: boolean): void {
  const toward = ball.x > petX ? -1 : 1;
  ball.vx = toward * 1.65 * unit;
  ball.vy = reduced ? 0 : 3.55;
}

/**
 * Moves the ball on by dt along [lo, hi]: the floor speed decays, the ends
 * of the range send it back at half speed, gravity pulls it down and the
 * floor bounces it up at 0.44 of its speed while it falls fast enough.
 */
export function stepBall(ball: BallState, dt: number, lo: number, hi: number, unit: number): void {
  ball.x += ball.vx * dt;
  ball.vx *= Math.exp(-1.5 * dt);
  if (ball.x < lo) {
    ball.x = lo;
    ball.vx = Math.abs(ball.vx) / 2;
  } else if (ball.x > hi) {
    ball.x = hi;
    ball.vx = -Math.abs(ball.vx) / 2;
  }
  ball.roll -= (ball.vx * dt) / (RADIUS * unit);
  ball.vy -= GRAVITY * dt;
  ball.y += ball.vy * dt;
  if (ball.y < REST_Y) {
    ball.y = REST_Y;
    ball.vy = ball.vy < -0.7 ? -ball.vy * 0.44 : 0;
  }
}

/** The ball's drawn x beside the pet (pet units), kept within reach of the picture. */
export function drawnBallX(ball: BallState, petX: number, unit: number): number {
  return clamp((ball.x - petX) / unit, -1.8, 1.8);
}

export function* ball(sc: SceneContext): SceneRun {
  const { state: S, placement: P, c } = sc;
  const unit = ballUnit(c.cfg().size);
  const rig = c.pet();
  const prop = rig?.prop?.('ball') ?? null;
  // The middle of the range is away from the nearer end.
  const b = newBall(P.where().x - sc.side() * 0.9 * unit);
  let drawn = 0;

  const place = (): void => {
    drawn = drawnBallX(b, P.where().x, unit);
    c.ballAt(drawn);
    if (!prop) return;
    prop.position.x = drawn;
    prop.position.y = b.y;
    prop.position.z = DEPTH;
    prop.rotation.z = b.roll;
  };
  const motion = (dt: number): void => {
    const w = P.where();
    if (c.takeBallTap()) tapBall(b, w.x, unit, c.reduceMotion());
    stepBall(b, dt, w.lo, w.hi, unit);
    place();
  };
  /** Runs the ball while waiting on `wait` (seconds, a predicate or nothing). */
  const rolling = (wait: SceneWait): SceneWait => {
    let left = typeof wait === 'number' ? wait : 0;
    return (dt) => {
      motion(dt);
      if (typeof wait === 'function') return wait(dt);
      left -= dt;
      return left <= 0;
    };
  };

  try {
    place();
    rig?.show?.('ball', true);
    S.look = () => ({ x: clamp(0.75 * drawn, -1, 1), y: 0.82 - 0.55 * b.y });
    c.setMood('curious', 2);
    c.emit('ask');
    yield rolling(1.2);
    c.setMood('joy', 99);
    const turns = 3 + Math.floor(sc.rand(0, 3));
    for (let i = 0; i < turns; i++) {
      // Behind the ball: on the pet's side of it, so the bat sends it away.
      const petSide = P.where().x >= b.x ? 1 : -1;
      const walk = sc.walkTo(b.x + petSide * 0.79 * unit, 125);
      yield rolling(walk ?? 0);
      const len = sc.move('bat');
      yield rolling(0.45 * len);
      const away = b.x >= P.where().x ? 1 : -1;
      const speed = sc.rand(125, 215) * c.cfg().size;
      const back = sc.random() < 0.2;
      b.vx = back ? -away * 0.6 * speed : away * speed;
      b.vy = c.reduceMotion() ? 0 : sc.rand(1.18, 1.86);
      yield rolling(() => S.quirk === null && Math.abs(b.vx) < STOPPED);
    }
    S.look = null;
    c.setMood('happy', 2);
  } finally {
    rig?.show?.('ball', false);
    c.ballAt(null);
  }
}
