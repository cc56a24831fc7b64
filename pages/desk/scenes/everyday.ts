import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';
import { calm } from './calm';

export function* fidget(sc: SceneContext): SceneRun {
  sc.c.fire(sc.near() ? 'together' : 'idle');
  yield calm(sc);
}

export function* come(sc: SceneContext): SceneRun {
  const { placement: P, c, need } = sc;
  need.social = Math.max(0, need.social - 0.1);
  const w = P.where();
  const side = sc.random() < 0.5 ? -1 : 1;
  yield sc.walkTo(w.x + P.cursor.x + side * sc.rand(70, 130), 120);
  c.fire('together');
  yield calm(sc);
}

export function* home(sc: SceneContext): SceneRun {
  const { c, want } = sc;
  const h = c.mem.home();
  if (h === null) return;
  c.setMood('happy', 2);
  yield sc.walkTo(h, 50);
  want.sit = 1;
  yield sc.rand(12, 30);
  want.sit = 0;
  yield 0.5;
}
