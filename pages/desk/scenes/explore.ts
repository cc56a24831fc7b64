import { clamp } from '../../shared';
import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';
import { activityPreset } from '../life/choice';
import { calm } from './calm';

export function* explore(sc: SceneContext): SceneRun {
  const { placement: P, c, need } = sc;
  need.curious = Math.max(0, need.curious - 0.45);
  const mem = c.mem;
  const w0 = P.where();
  const settled = sc.settled();
  const home = mem.home() ?? w0.x;
  const reach = activityPreset(c.cfg().personality.activity).reach;
  const stops = settled ? 1 : 1 + Math.floor(sc.rand(0, 3));
  for (let i = 0; i < stops; i++) {
    const w = P.where();
    let x: number;
    const fav = mem.favourite();
    if (settled) x = home + sc.rand(-160, 160);
    else if (i === 0 && fav !== null && sc.random() < 0.3) x = fav + sc.rand(-30, 30);
    else if (sc.random() < 0.3) x = sc.random() < 0.5 ? w.lo : w.hi;
    else x = sc.rand(w.lo, w.hi);
    if (!settled) x = clamp(x, w.x - reach, w.x + reach);
    yield sc.walkTo(x, sc.rand(45, 85));
    yield sc.rand(0.3, 1);
    const wary = mem.wary();
    if (!settled && wary && Math.abs(P.where().x - wary.x) <= 110) {
      c.setMood('curious', 2);
      yield sc.move('peek');
      continue;
    }
    const r = sc.random();
    if (r < 0.4) {
      c.setMood('curious', 2.6);
      yield sc.move('look');
    } else if (r < 0.65) {
      c.setMood('curious', 2);
      c.emit('ask');
      yield sc.move('tilt');
    } else if (r < 0.8) {
      c.show('dots', 1.6);
      yield 1.6;
    } else {
      yield sc.rand(1, 3);
    }
  }
  yield calm(sc);
}
