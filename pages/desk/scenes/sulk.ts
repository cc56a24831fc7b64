// The pet's cross and hurt scenes: sulking after being ignored, moping after
// an offer was brushed away, and cooling down while cross.
import { clamp } from '../../shared';
import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';
import { at, sprout, showProp, towardCentre } from './props';

/** Pets it takes to make up after sulking: two, one more for every 20 min ignored, at most four. */
export function petsToMakeUp(ignoredSeconds: number): number {
  return Math.round(clamp(2 + ignoredSeconds / 1200, 2, 4));
}

export function* sulk(sc: SceneContext): SceneRun {
  const { state: S, c, want, need } = sc;
  S.sulk = petsToMakeUp(S.ignored);
  const madeUp = () => S.sulk <= 0;
  const tc = towardCentre(sc);
  want.turn = -1.6 * tc;
  want.sit = 1;
  want.ears = 0.6;
  c.setMood('pout', 999);
  c.say('hmph.', 2);
  yield sc.until(madeUp, 5);
  if (!madeUp()) {
    // A sprout comes up on the side it faces and takes its mind off things.
    sprout(sc, -tc, 0.48);
    want.turn = -0.43 * tc;
    want.ears = 0.24;
    S.look = at(-0.64 * tc, 0.68);
    yield sc.until(madeUp, 8);
    sprout(sc, -tc, 1);
    c.setMood('curious', 6);
    if (!madeUp()) yield sc.until(madeUp, sc.rand(30, 70));
    showProp(sc, 'sprout', false);
  }
  want.sit = 0;
  want.turn = 0;
  want.ears = 0;
  S.look = null;
  if (madeUp()) {
    need.social = 0;
    c.setMood('love', 5);
    c.sfx('happy');
    c.say('…one more cuddle? ♥', 3);
    yield sc.move('twirl');
    for (let i = 0; i < 3; i++) {
      if (i > 0) yield 0.4;
      c.emit('heart');
    }
    return;
  }
  S.sulk = 0;
  need.social = 0.25;
  c.setMood('content', 3);
  yield 2;
}

export function* brushed(sc: SceneContext): SceneRun {
  const { state: S, placement: P, c, want } = sc;
  want.ears = 0.8;
  c.setMood(sc.random() < 0.5 ? 'pout' : 'sad', 3);
  yield 0.6;
  const r = sc.random();
  if (r < 1 / 3) {
    yield sc.move('sigh');
    const dir = towardCentre(sc);
    want.turn = 1.6 * dir;
    yield sc.walkTo(P.where().x + dir * sc.rand(150, 320), 45);
    want.turn = Math.PI * dir;
    want.sit = 1;
    yield sc.rand(8, 15);
  } else if (r < 2 / 3) {
    yield sc.move('shiver');
    c.emit('sigh');
    want.turn = 2.4;
    want.sit = 1;
    yield sc.rand(6, 12);
    want.sit = 0;
    want.turn = 0;
    yield 0.4;
    const dir = sc.random() < 0.5 ? -1 : 1;
    yield sc.walkTo(P.where().x + dir * sc.rand(120, 260), 55);
  } else {
    yield sc.move('chestlook');
    c.emit('sigh');
    yield 1.2;
    const side = sc.side();
    const w = P.where();
    yield sc.walkTo(side < 0 ? w.lo + 30 : w.hi - 30, 50);
    want.turn = (Math.PI / 2) * side;
    want.sit = 1;
    yield sc.rand(10, 18);
  }
  S.look = null;
}

export function* cooldown(sc: SceneContext): SceneRun {
  const { state: S, c, want } = sc;
  const tc = towardCentre(sc);
  want.sit = 1;
  want.turn = -1.33 * tc;
  want.ears = 0.66;
  c.setMood('cross', 10);
  S.look = at(-0.8 * tc, 0.2);
  yield 4;
  S.look = at(0.6 * tc, 0.1);
  yield 3;
  want.turn = -0.46 * tc;
  want.ears = 0.32;
  S.look = null;
  yield 1;
  sprout(sc, -tc, 1);
  S.look = at(-0.64 * tc, 0.68);
  c.setMood('sad', 7);
  yield 7;
  want.ears = 0;
  // Held until the scene ends; the clean-up clears a mood this long.
  c.setMood('content', 99);
  yield () => !c.serious();
}
