// A new leaf on the sprout: it grows today and stays for the rest of the day,
// also after a reload; the stored `leaf` names the day it grew.
import { todayKey } from '../../shared';
import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';

/** Whether the sprout shows the extra leaf now: it grew today. */
export function leafToday(leaf: unknown, now: number): boolean {
  return typeof leaf === 'string' && leaf !== '' && leaf === todayKey(now);
}

export function* leaf(sc: SceneContext): SceneRun {
  const { state: S, c } = sc;
  sc.stored['leaf'] = todayKey(sc.now());
  c.pet()?.leaf?.(true);
  // Remembering it writes the state record, the new leaf with it.
  c.mem.happened('leaf');
  S.look = () => ({ x: 0, y: -0.8 });
  c.setMood('surprised', 2);
  c.emit('spark');
  yield 1.6;
  S.look = null;
  c.hop(3.6);
  c.setMood('joy', 3);
  sc.chat('a new leaf! 🌱', 2.5);
  yield 2.5;
}
