// The bedtime wind-down: a yawn, the cushion, a sit with the light down and
// the odd "z" or moon, then up again. The wind-down window keeps the light
// dimmed by half besides (the pose reads `windDown`).
import type { PetContext, SceneContext } from '../behaviour/types';
import type { SceneModule, SceneRun } from '../life/life';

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

/** The daily rhythm's scenes, for the life scheduler. */
export const RHYTHM_SCENES: SceneModule<SceneContext, PetContext> = {
  scenes: () => ({ winddown }),
};
