// Small daytime tricks: hiding something behind its back, shutting the
// laptop lid on itself, and poking its own speech bubble.
import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';
import { at, laptop, prop, showProp } from './props';

export function* hide(sc: SceneContext): SceneRun {
  const { c, want } = sc;
  const thing = sc.random() < 0.5 ? 'cup' : 'heart';
  showProp(sc, thing, true);
  if (thing === 'heart') want.hold = 1;
  yield 1.5;
  showProp(sc, thing, false);
  want.hold = 0;
  c.setMood('wink', 3);
  c.emit('ask');
  yield sc.move('innocent');
  yield sc.rand(1, 3);
  c.setMood('joy', 2);
  sc.chat('hehe ♥', 1.5);
  yield sc.move('giggle');
}

/** The share of the "bat" quirk after which the paw comes down on the lid. */
const BAT_HIT = 0.45;

export function* lid(sc: SceneContext): SceneRun {
  const { state: S, c, want } = sc;
  want.sit = 1;
  laptop(sc, true);
  yield 0.5;
  want.type = 1;
  S.look = at(0, 0.8);
  const typing = sc.rand(3, 6);
  c.setMood('focus', typing);
  yield typing;
  want.type = 0;
  const d = c.quirk('bat');
  yield d * BAT_HIT;
  laptop(sc, false);
  S.look = null;
  c.setMood('surprised', 2);
  c.emit('bang');
  yield d * (1 - BAT_HIT);
  yield 1.5;
  c.setMood('wink', 2);
  sc.chat('…oops', 1.5);
  yield sc.move('giggle');
  laptop(sc, true);
  yield 1;
  showProp(sc, 'laptop', false);
  want.sit = 0;
  yield 0.4;
  // Put away open, as the next scene that takes it out expects.
  const p = prop(sc, 'laptop');
  if (p) p.shut = 0;
}

export function* bubblepoke(sc: SceneContext): SceneRun {
  const { c, want } = sc;
  c.say(sc.pick(['♪', '…', '✿']), 5);
  yield 1.2;
  want.up = 1;
  c.setMood('wink', 2);
  yield 0.5;
  c.pokeBubble();
  yield 0.6;
  want.up = 0;
  yield sc.move('giggle');
  c.hush();
}
