import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';

export function* watch(sc: SceneContext): SceneRun {
  const { c, want } = sc;
  want.turn = Math.PI * (sc.random() < 0.5 ? -1 : 1);
  want.sit = 1;
  let left = sc.rand(15, 45);
  let cameClose = false;
  while (left > 0 && !cameClose) {
    const step = sc.rand(4, 9);
    left -= step;
    let t = 0;
    yield (dt: number) => {
      t += dt;
      if (sc.state.speed > 0 && Math.hypot(sc.placement.cursor.x, sc.placement.cursor.y) <= 160) cameClose = true;
      return cameClose || t >= step;
    };
    if (!cameClose && sc.random() < 0.3) c.emit(sc.pick(['heart', 'spark', 'note']));
  }
  want.sit = 0;
  want.turn = 0;
  yield 0.6;
  if (cameClose) {
    c.setMood('happy', 2);
    yield sc.move('wave');
  }
}
