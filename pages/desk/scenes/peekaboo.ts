import { PET_BOX_WIDTH } from '../../shared';
import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';

export function* peekaboo(sc: SceneContext): SceneRun {
  const { placement: P, c, need, want } = sc;
  need.curious = Math.max(0, need.curious - 0.2);
  const w = P.where();
  const pw = PET_BOX_WIDTH * c.cfg().size;
  const edge = P.perched ? 0 : w.x - w.lo <= 420 ? -1 : w.hi - w.x <= 420 ? 1 : 0;
  if (edge !== 0) {
    const end = edge < 0 ? w.lo : w.hi;
    yield sc.walkTo(end, 90);
    yield sc.walkTo(end + edge * 0.75 * pw, 90, pw);
    yield sc.rand(1.5, 4);
    yield sc.walkTo(end + edge * 0.3 * pw, 40, pw);
    c.setMood('curious', 20);
    yield sc.until(sc.noticed, sc.rand(4, 9));
    yield sc.walkTo(end - edge * 30, 170, pw);
  } else {
    want.duck = 0.72;
    yield sc.rand(1.5, 3.5);
    want.duck = 0.34;
    c.setMood('curious', 20);
    yield sc.until(sc.noticed, sc.rand(4, 9));
    want.duck = 0;
    yield 0.25;
  }
  c.hop(4);
  c.setMood('joy', 2.5);
  c.sfx('hello');
  sc.chat('peek-a-boo! ♥', 2.5);
  yield sc.move('cheer');
}
