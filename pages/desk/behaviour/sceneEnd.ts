// What every scene leaves behind when it ends: the wants, props and held
// items it took out, the face's picture, and a pet walked back into range.
import { emptyWant, setMood, type PetState } from '../pet/state';
import { beginWalk } from '../pet/walk';
import type { Behaviour, BehaviourDeps, BehaviourRig, PetContext } from './types';

const PROPS = ['heart', 'laptop', 'butterfly', 'cup', 'umbrella', 'ball', 'jar', 'atlas', 'sprout'];

export function sceneCleanUp(deps: BehaviourDeps, S: PetState, ctx: PetContext, pet: () => BehaviourRig | null, b: () => Behaviour): (name: string) => void {
  const P = deps.placement;
  const where = (): { x: number; lo: number; hi: number } => P.where();
  return (name: string): void => {
    if (name === 'homecoming' && !ctx.away() && P.ghost) ctx.reveal();
    Object.assign(S.want, emptyWant());
    S.look = null;
    S.pace = 60;
    S.sulk = 0;
    S.cushion = false;
    S.dim = 0;
    S.inviting = null;
    b().ballX = null;
    const rig = pet();
    if (rig?.show) for (const p of PROPS) rig.show(p, false);
    // The next scene takes the laptop out open, and finds the butterfly free.
    const lap = rig?.props?.get('laptop');
    if (lap) lap.shut = 0;
    const fly = rig?.props?.get('butterfly');
    if (fly) {
      fly.landed = false;
      fly.perch = 0;
    }
    b().perchT = 0;
    if (S.offer === null) rig?.hold?.(null);
    deps.onSceneEnd?.(name);
    ctx.show(null);
    // A long mood ends with its scene, unless it is an offer's held one (a scene that ends by offering an apology).
    if (S.moodT > 50 && !(S.offer !== null && S.moodT > 100000)) setMood(S, 'neutral', 0);
    if (!ctx.away()) {
      const w = where();
      if (w.x < w.lo - 1 || w.x > w.hi + 1) {
        const to = w.x < w.lo ? w.lo + 20 : w.hi - 20;
        beginWalk(S, to - w.x, 140, 10000);
      }
    }
  };
}
