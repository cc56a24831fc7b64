// The bedtime wind-down: a yawn, the cushion, a sit with the light down and
// the odd "z" or moon, then up again. The wind-down window keeps the light
// dimmed by half besides (the pose reads `windDown`). And the good night
// that ends it: the night cap, a sleepy face, a moon and a wave.
import type { PetContext, SceneContext } from '../behaviour/types';
import type { SceneModule, SceneRun } from '../life/life';

/** Night cap after a good night (s). */
export const NIGHTCAP_S = 8 * 3600;

function* winddown(sc: SceneContext): SceneRun {
  const { state: S, c, want } = sc;
  c.setMood('yawn', 2.4);
  c.sfx('sleep');
  yield sc.move('yawn');
  S.dim = 1;
  S.cushion = true;
  yield 1;
  c.fire('bedtime', true);
  want.sit = 1;
  const seconds = sc.rand(20, 40);
  for (let t = 0; t < seconds; t += 4) {
    yield 4;
    if (sc.random() < 0.4) c.emit(sc.random() < 0.5 ? 'z' : 'moon');
  }
  want.sit = 0;
  yield 0.6;
}

/** `who` "them": the partner said good night; anything else: the owner did. */
function* goodnight(sc: SceneContext, who?: unknown): SceneRun {
  const { state: S, c } = sc;
  S.capT = NIGHTCAP_S;
  c.setMood('sleepy', 3);
  c.emit('moon');
  if (who === 'them') c.say('{giver} says good night 🌙', 4, { partner: true });
  else sc.chat('good night ♥', 2.5);
  yield sc.move('wave');
  yield 1;
}

/** The daily rhythm's scenes, for the life scheduler. */
export const RHYTHM_SCENES: SceneModule<SceneContext, PetContext> = {
  scenes: () => ({ winddown, goodnight }),
};
