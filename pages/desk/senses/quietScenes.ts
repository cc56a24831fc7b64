// The scenes of quiet time and care: "nest" while do-not-disturb is on,
// "work" through a focus phase, and the "water" and "stretch" breaks.
import type { PetContext, SceneContext } from '../behaviour/types';
import type { SceneModule, SceneRun, SceneWait } from '../life/life';
import { at, laptop, prop, showProp as show } from '../scenes/props';


/**
 * A mood the scene holds: long enough for any stretch of the scene, which
 * renews it, and cleared by the scene's clean-up (a mood kept until replaced
 * would outlive the scene).
 */
const HELD = 99;

/** Waits `seconds`, calling `each(t, dt)` every tick (t: seconds so far). */
function during(seconds: number, each: (t: number, dt: number) => void): SceneWait {
  let t = 0;
  return (dt) => {
    t = Math.min(seconds, t + dt);
    each(t, dt);
    return t >= seconds;
  };
}

function* nest(sc: SceneContext): SceneRun {
  const { state: S, c, want } = sc;
  const side = -sc.side();
  const sprout = prop(sc, 'sprout');
  if (sprout) sprout.position.x = 0.91 * side;
  want.sit = 1;
  want.turn = 0.22 * side;
  S.dim = 0.22;
  for (;;) {
    show(sc, 'atlas', true);
    const atlas = prop(sc, 'atlas');
    if (atlas?.page) atlas.page.visible = false;
    c.setMood('focus', HELD);
    for (let i = 0; i < 4; i++) {
      S.look = at(-0.26, 0.65);
      yield sc.rand(2.5, 4);
      S.look = at(0.27, 0.74);
      yield sc.rand(2, 4);
      const page = atlas?.page;
      if (i < 3 && page && !c.reduceMotion()) {
        page.visible = true;
        yield during(0.94, (t) => {
          const p = t / 0.94;
          page.rotation.y = 0.39 + 2.36 * p;
          page.rotation.z = 0.27 * Math.sin(Math.PI * p);
        });
        page.visible = false;
      }
    }
    show(sc, 'atlas', false);
    c.setMood('content', 3);
    S.look = at(0, -0.7);
    yield 3;
    want.turn = 0.56 * side;
    S.look = at(0.64 * side, 0.68);
    show(sc, 'sprout', true);
    const bloom = sprout?.bloom;
    let grown = c.reduceMotion() ? 1 : 0.25;
    bloom?.scale.setScalar(grown);
    c.setMood('curious', 7);
    yield 3;
    yield during(8, (t, dt) => {
      grown = Math.min(1, grown + 0.125 * dt);
      bloom?.scale.setScalar(grown);
      if (sprout) sprout.rotation.z = 0.11 * Math.sin(2 * t);
    });
    if (sprout) sprout.rotation.z = 0;
    c.setMood('happy', 4);
    yield 4;
    show(sc, 'sprout', false);
    want.turn = 0.27 * side;
    S.look = at(0, 0.76);
    yield 2;
    laptop(sc, true);
    want.type = 0.62;
    c.setMood('focus', HELD);
    yield sc.rand(17, 25);
    laptop(sc, false);
    want.type = 0;
    S.look = null;
    c.setMood('content', 5);
    yield 5;
    show(sc, 'laptop', false);
  }
}

function* work(sc: SceneContext): SceneRun {
  const { state: S, c, want } = sc;
  want.sit = 1;
  want.turn = sc.random() < 0.5 ? -0.4 : 0.4;
  yield 0.5;
  laptop(sc, true);
  yield 0.5;
  const typing = () => {
    want.type = 1;
    c.setMood('focus', HELD);
    S.look = at(0, 0.8);
  };
  typing();
  for (;;) {
    yield sc.rand(6, 15);
    const r = sc.random();
    if (r < 0.2) {
      want.type = 0;
      S.look = null;
      c.setMood('neutral', 2.2);
      yield 2.2;
      typing();
    } else {
      if (r < 0.3) c.show('dots', 1.4);
      c.setMood('focus', HELD);
    }
  }
}

/** Waits for the owner to take up an invitation (a poke ends it) for at most 12 s. */
function accepted(sc: SceneContext): SceneWait {
  return sc.until(() => sc.state.inviting === null, 12);
}

function* water(sc: SceneContext, invite?: unknown): SceneRun {
  const { state: S, c } = sc;
  show(sc, 'cup', true);
  yield 0.5;
  if (invite === true) {
    S.inviting = 'water';
    c.fire('water', true);
  }
  for (let i = 0; i < 2; i++) {
    yield sc.move('sip');
    c.emit('drop', { vy: 0.4 });
    yield 0.6;
  }
  c.setMood('happy', 2);
  if (invite === true && S.inviting !== null) yield accepted(sc);
  S.inviting = null;
  show(sc, 'cup', false);
}

function* stretch(sc: SceneContext, invite?: unknown): SceneRun {
  const { state: S, c } = sc;
  if (invite === true) {
    S.inviting = 'stretch';
    c.fire('break', true);
  }
  yield sc.move('stretch');
  yield 0.4;
  yield sc.move('twirl');
  if (invite === true && S.inviting !== null) yield accepted(sc);
  S.inviting = null;
}

/** The quiet-time and care scenes, for the life scheduler. */
export const QUIET_SCENES: SceneModule<SceneContext, PetContext> = {
  scenes: () => ({ nest, work, water, stretch }),
};
