// What a scene sees of the pet: the live state and context, its needs, and
// the moves a scene is made of (walking somewhere, out of the page and back,
// waiting until something holds).
import { clamp, PET_BOX_WIDTH } from '../../shared';
import type { Life, SceneWait } from '../life/life';
import { beginWalk, nearerSide, walkDistance } from '../pet/walk';
import type { PetState } from '../pet/state';
import type { Behaviour, BehaviourDeps, PetContext, SceneContext } from './types';

export function createSceneContext(
  deps: BehaviourDeps,
  S: PetState,
  ctx: PetContext,
  life: () => Life,
  b: () => Behaviour,
  hour: () => number,
): { sc: SceneContext; walkTo: (x: number, pace?: number, beyond?: number) => SceneWait } {
  const { clock, random, placement: P, stored: st, mem } = deps;
  const where = (): { x: number; lo: number; hi: number } => P.where();
  const petWidth = (): number => PET_BOX_WIDTH * deps.cfg().size;

  const walkTo = (x: number, pace = 60, beyond = 0): SceneWait => {
    if (ctx.stay()) return undefined;
    const w = where();
    const dist = walkDistance(w.x, x, w, beyond, beyond === 0 ? mem.avoid() : []);
    if (!beginWalk(S, dist, pace, beyond)) return undefined;
    return () => S.walk === 0;
  };

  const sc: SceneContext = {
    state: S,
    placement: P,
    c: ctx,
    stored: st,
    get need() {
      return life().need;
    },
    want: S.want,
    random,
    walkTo,
    move(name) {
      const d = ctx.quirk(name);
      return d;
    },
    out(dir = nearerSide(where()), pace = 110) {
      const w = where();
      const end = dir < 0 ? w.lo : w.hi;
      let stage = 0;
      let first = walkTo(end, pace);
      return () => {
        if (stage === 0) {
          if (typeof first === 'function' && !first(0)) return false;
          stage = 1;
          const pw = petWidth();
          first = walkTo(end + dir * pw, pace, pw);
          if (first === undefined) return true;
        }
        return typeof first !== 'function' || first(0);
      };
    },
    back(x, pace = 80) {
      const w = where();
      const to = clamp(x ?? w.x, w.lo + 20, w.hi - 20);
      return walkTo(to, pace, 10000);
    },
    side: () => nearerSide(where()),
    chat: (text, seconds) => ctx.chat(text, seconds),
    near: () => b().sample.dist <= 340 && S.still < 25,
    noticed: () => S.speed > 0 && b().sample.dist <= 230,
    until(p, maxSeconds) {
      let t = 0;
      return (dt) => {
        t += dt;
        return p() || t >= maxSeconds;
      };
    },
    settled: () => life().settled(),
    rand: (lo, hi) => lo + random() * (hi - lo),
    pick: <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)] as T,
    hour,
    now: () => clock.now(),
  };
  return { sc, walkTo };
}
