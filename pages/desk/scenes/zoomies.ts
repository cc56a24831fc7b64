import { clamp } from '../../shared';
import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';

export function* zoomies(sc: SceneContext): SceneRun {
  const { placement: P, c, need } = sc;
  need.energy = Math.max(0, need.energy - 0.12);
  c.setMood('joy', 9);
  c.sfx('whee');
  sc.chat(sc.pick(['zoomies!!', 'wheee!']), 2);
  const x0 = P.where().x;
  const dashes = 2 + Math.floor(sc.rand(0, 3));
  for (let i = 0; i < dashes; i++) {
    const dir = i % 2 === 0 ? 1 : -1;
    const w = P.where();
    yield sc.walkTo(clamp(x0 + dir * sc.rand(180, 420), w.lo, w.hi), 300);
  }
  c.setMood('dizzy', 1.6);
  yield sc.move('shiver');
  c.setMood('happy', 2);
  sc.chat('phew!', 1.5);
  yield 1.5;
}
