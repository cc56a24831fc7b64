import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';

export function* nap(sc: SceneContext): SceneRun {
  const { placement: P, c } = sc;
  c.setMood('yawn', 2.4);
  sc.chat('so sleepy…', 2.4);
  c.sfx('sleep');
  yield sc.move('yawn');
  if (!P.perched) {
    const w = P.where();
    const end = sc.side() < 0 ? w.lo + sc.rand(0, 50) : w.hi - sc.rand(0, 50);
    yield sc.walkTo(end, 50);
  }
  c.sleep(sc.rand(240, 540));
}
