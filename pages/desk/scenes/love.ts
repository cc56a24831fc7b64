import { clamp } from '../../shared';
import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';

export function* love(sc: SceneContext): SceneRun {
  const { state: S, placement: P, c, need, want } = sc;
  need.social = Math.max(0, need.social - 0.15);
  if (!sc.near() && S.sinceMove < 60 && sc.random() < 0.6) {
    yield sc.walkTo(P.where().x + 0.7 * clamp(P.cursor.x, -500, 500), 110);
  }
  c.pet()?.show?.('heart', true);
  want.hold = 1;
  c.setMood('love', 7);
  c.sfx('happy');
  yield 0.5;
  sc.chat(sc.pick(['for you ♥', 'this is for you, {owner}', '♥']), 3.5);
  for (let i = 0; i < 4; i++) {
    if (i > 0) yield 1.2;
    c.emit('heart');
  }
  yield 1;
}
