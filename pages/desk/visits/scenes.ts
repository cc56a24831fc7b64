// The visit scenes: the pet leaving for the partner's desk ("leave"),
// hosting a visitor ("host") and coming home ("homecoming").
import { clamp } from '../../shared';
import type { PetContext, SceneContext } from '../behaviour/types';
import type { SceneModule, SceneRun } from '../life/life';
import type { Visitor, VisitorDoing } from './visitor';
import type { Visits } from './visits';

/** Where the owner is, seen from the pet: its x plus 0.6 of the cursor's offset (at most 400 px). */
function towardOwner(sc: SceneContext, x: number): number {
  return x + 0.6 * clamp(sc.placement.cursor.x, -400, 400);
}

export function* leave(sc: SceneContext, visits: Visits): SceneRun {
  const { state: S, c } = sc;
  const from = S.leaveX ?? sc.placement.where().x;
  c.setMood('joy', 3);
  c.sfx('whee');
  sc.chat('off to visit {giver}! 👋', 2.5);
  yield sc.move('wave');
  yield sc.out(undefined, 140);
  visits.goneVisiting();
  S.leaveX = null;
  // Unseen, it walks back to where it left from, for the way home.
  const w = sc.placement.where();
  yield sc.walkTo(clamp(from, w.lo + 10, w.hi - 10), 4000, 10000);
}

export function* host(sc: SceneContext, visits: Visits): SceneRun {
  const { state: S, c, want } = sc;
  const first = visits.visitor;
  if (!first) return;
  const staying = (): Visitor | null => {
    const v = visits.visitor;
    return v && !v.leaving ? v : null;
  };
  let side = first.side;
  S.look = () => ({ x: (visits.visitor?.side ?? side) * 0.52, y: 0.05 });
  want.turn = 0.5 * side;
  yield () => staying()?.arrived !== false;
  if (staying()) {
    c.setMood('joy', 2.5);
    c.sfx('hello');
    c.quirk('wave');
    if (first.preview) c.say('A visit from Mint', 1.6);
    else sc.chat(sc.pick(['{giver}’s pet is here!', 'a visitor! ♥']), 2.5);
    for (let v = staying(); v; v = staying()) {
      const doing: VisitorDoing = v.doing;
      side = v.side;
      hostAlong(sc, doing, side);
      yield sc.until(() => {
        const now = staying();
        return !now || now.side !== side || now.doing !== doing;
      }, 6);
      if (doing !== 'hug' && staying() && sc.random() < 0.3) c.emit('heart', { x: 0.5 * side, vx: 0.9 * side, vy: 0.35 });
    }
  }
  S.look = null;
  want.sit = 0;
  want.turn = 0;
  c.setMood('happy', 2);
  yield c.quirk('wave');
}

/** What the host does beside its visitor's activity. */
function hostAlong(sc: SceneContext, doing: VisitorDoing, side: number): void {
  const { c, want } = sc;
  switch (doing) {
    case 'sit':
      want.sit = 1;
      want.turn = 0.35 * side;
      c.setMood('happy', 4);
      break;
    case 'watch':
      // Both sit with their backs to the owner and watch the screen.
      want.turn = Math.PI * -side;
      want.sit = 1;
      break;
    case 'dance':
      want.sit = 0;
      want.turn = 0.5 * side;
      c.setMood('joy', 3.2);
      c.quirk('dance');
      break;
    case 'hug':
      want.sit = 0;
      want.turn = 0.5 * side;
      c.setMood('love', 3.4);
      c.pulse(2);
      break;
    case 'stand':
      want.sit = 0;
      want.turn = 0.5 * side;
      break;
  }
}

export function* homecoming(sc: SceneContext, visits: Visits, arg?: unknown): SceneRun {
  const { c } = sc;
  const souvenir = typeof arg === 'string' && arg !== '' ? arg : null;
  const start = sc.placement.where().x;
  yield sc.out(undefined, 4000);
  visits.reveal();
  if (souvenir) c.pet()?.hold?.(souvenir);
  yield sc.back(towardOwner(sc, start), 90);
  c.setMood('joy', 3);
  c.sfx('hello');
  c.say(souvenir ? `back from {giver}! look ${souvenir}` : 'I’m home! ♥', 3.5);
  const cheer = c.quirk('cheer');
  yield 2;
  if (souvenir) c.pet()?.hold?.(null);
  yield Math.max(0, cheer - 2);
}

/** The visit scenes over the page's visits (made once the behaviour exists). */
export function visitScenes(visits: () => Visits): SceneModule<SceneContext, PetContext> {
  return {
    scenes: () => ({
      leave: (sc) => leave(sc, visits()),
      host: (sc) => host(sc, visits()),
      homecoming: (sc, arg) => homecoming(sc, visits(), arg),
    }),
  };
}
