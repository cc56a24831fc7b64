import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';
import { laptop, showProp } from './props';

export function* busy(sc: SceneContext): SceneRun {
  const { state: S, c, want } = sc;
  want.sit = 1;
  want.turn = sc.random() < 0.5 ? -0.5 : 0.5;
  laptop(sc, true);
  want.type = 1;
  c.setMood('focus', 99);
  S.look = () => ({ x: 0, y: 0.8 });
  sc.chat(sc.pick(['working hard!', 'very important business.', 'tap tap tap…']), 3);
  let left = sc.rand(12, 30);
  while (left > 0) {
    const step = sc.rand(3, 7);
    left -= step;
    const r = sc.random();
    if (r < 0.25) c.show('dots', 1.5);
    else if (r < 0.45) {
      want.type = 0;
      S.look = null;
      c.setMood('curious', 1.8);
      yield 1.8;
      want.type = 1;
      S.look = () => ({ x: 0, y: 0.8 });
      c.setMood('focus', 99);
    } else if (r < 0.6) c.emit('spark');
    yield step;
  }
  want.type = 0;
  c.setMood('proud', 2);
  c.emit('star');
  sc.chat(sc.pick(['done! ✓', 'phew.', 'sent!']), 2.2);
  laptop(sc, false);
  S.look = null;
  yield 0.6;
  showProp(sc, 'laptop', false);
  want.sit = 0;
  want.turn = 0;
  yield 0.4;
  yield sc.move('stretch');
}
