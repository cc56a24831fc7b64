// Rare moments: a shooting star on an evening, a lucky coin, and holding up
// a favourite gift again. Each is remembered so it stays rare.
import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';
import { at } from './props';

export function* star(sc: SceneContext): SceneRun {
  const { state: S, c } = sc;
  const s = sc.random() < 0.5 ? -1 : 1;
  S.look = at(0.7 * s, -0.85);
  // A star with three sparks trailing it, from off the sky's edge across it.
  const flight = { y: 3.9, vx: 3.6 * s, vy: -0.7, life: 1.6 };
  c.emit('star', { ...flight, x: -2.8 * s, size: 0.42 });
  for (let i = 1; i <= 3; i++) {
    yield 0.07;
    c.emit('spark', { ...flight, x: -2.8 * s, size: 0.3 - 0.05 * i });
  }
  c.setMood('surprised', 2);
  yield 1.4;
  S.look = null;
  c.show('stars', 2.2);
  c.setMood('proud', 4);
  yield sc.move('wish');
  c.emit('spark');
  c.emit('star');
  sc.chat('I made a wish ✨', 2.5);
  c.mem.happened('star');
}

export function* coin(sc: SceneContext): SceneRun {
  const { state: S, placement: P, c, stored: st } = sc;
  const had = st['coins'];
  st['coins'] = (typeof had === 'number' && Number.isFinite(had) ? had : 0) + 1;
  // Saves the stored state at once, the new count with it.
  c.mem.happened('coin');
  const w = P.where();
  const dir = (w.lo + w.hi) / 2 >= w.x ? 1 : -1;
  yield sc.walkTo(w.x + dir * sc.rand(60, 160), 60);
  S.look = at(0, 0.9);
  c.setMood('surprised', 1.5);
  c.emit('bang');
  yield 1;
  S.look = null;
  c.pet()?.hold?.('🪙');
  c.hop(4);
  c.setMood('joy', 3);
  c.sfx('happy');
  sc.chat('a coin! lucky day ✦', 2.5);
  yield 3;
  c.pet()?.hold?.(null);
}

// Gifts are counted in the memory when the owner accepts one from the partner
// (the partner link's gift offer); until that link exists no gift becomes a
// favourite and the scheduler never weighs this scene in.
export function* remember(sc: SceneContext): SceneRun {
  const { c } = sc;
  const gift = c.mem.favouriteGift();
  if (gift === null) return;
  c.mem.happened('remember');
  const emoji = c.giftEmoji(gift);
  if (emoji !== null) c.pet()?.hold?.(emoji);
  c.setMood('love', 5);
  yield 0.6;
  sc.chat('remember this one? from {giver} ♥', 3);
  for (let i = 0; i < 3; i++) {
    if (i > 0) yield 0.8;
    c.emit('heart');
  }
  yield 1.5;
  c.pet()?.hold?.(null);
}

export function* umbrella(sc: SceneContext): SceneRun {
  const { c } = sc;
  c.pet()?.show?.('umbrella', true);
  c.setMood('curious', 2);
  yield 0.8;
  sc.chat(sc.pick(['raining out there ☔', 'drip drop…']), 2.5);
  for (let i = 0; i < 6; i++) {
    if (i > 0) yield 0.7;
    c.emit('drop', { x: sc.rand(-1.3, 1.3), y: 3.7, vx: 0, vy: -1.4, size: 0.3 });
  }
  c.setMood('happy', 2);
  yield 1.5;
  c.pet()?.show?.('umbrella', false);
}
