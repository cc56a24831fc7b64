// Landing: what the pet does when it comes down after a drop or a throw
// (softly, hard, on a window), and when it slips off a window's edge.
import { clamp } from '../../shared';
import { after, setMood } from '../pet/state';
import type { TouchScope } from './scope';

/** Impact speeds (logical px/s): above this a landing is hard; above the second it counts at all. */
export const HARD_LANDING = 1500;
export const SOFT_LANDING = 300;
const HARD_DROP_WINDOW_MS = 90_000;

export function land(sc: TouchScope, speed: number, perched: boolean): void {
  const { b } = sc;
  const { state: S, placement: P, ctx } = b;
  const hard = speed > HARD_LANDING;
  const hardDrop = hard && S.carried === true;
  if (S.carried && !perched) b.mem.setHome(P.where().x);
  S.carried = false;
  b.setAct('land');
  S.squashVelocity = -clamp(speed / 250, 1.5, 9);
  setMood(S, hard ? 'dizzy' : 'happy', 0.65);
  ctx.sfx(hard ? 'oof' : 'land');
  if (hard) {
    b.mem.landedHard(P.where().x);
    for (let i = 0; i < 3; i++) ctx.emit('star');
  }
  const t = sc.now();
  if (hardDrop) {
    S.hardDrops = S.hardDrops.filter((at) => t - at < HARD_DROP_WINDOW_MS);
    S.hardDrops.push(t);
  } else S.hardDrops = [];
  after(S, 0.6, () => {
    if (S.hardDrops.length >= 2 && sc.cross()) S.hardDrops = [];
    else if (hard) ctx.fire('landHard');
    else if (perched) ctx.fire('perch');
    else if (speed > SOFT_LANDING) ctx.fire('land');
  });
}

export function slip(sc: TouchScope): void {
  const { state: S, ctx } = sc.b;
  const card = ctx.fire('slip', true);
  if (!card || card.mood === '') setMood(S, 'worried', 0);
}
