import { clamp, PET_BOX_WIDTH } from '../shared';
import type { SceneContext } from './behaviourTypes';
import type { Scene, SceneRun } from './life';
import { activityPreset } from './lifeChoice';

/** Waits until no quirk plays and the pet is not walking. */
const calm = (sc: SceneContext) => () => sc.state.quirk === null && sc.state.walk === 0;

function* fidget(sc: SceneContext): SceneRun {
  sc.c.fire(sc.near() ? 'together' : 'idle');
  yield calm(sc);
}

function* explore(sc: SceneContext): SceneRun {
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

function* come(sc: SceneContext): SceneRun {
  const { placement: P, c, need } = sc;
  need.social = Math.max(0, need.social - 0.1);
  const w = P.where();
  const side = sc.random() < 0.5 ? -1 : 1;
  yield sc.walkTo(w.x + P.cursor.x + side * sc.rand(70, 130), 120);
  c.fire('together');
  yield calm(sc);
}

function* love(sc: SceneContext): SceneRun {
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
    c.emit('heart');
    yield 1.2;
  }
  yield 1;
}

function* peekaboo(sc: SceneContext): SceneRun {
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

function* busy(sc: SceneContext): SceneRun {
  const { state: S, c, want } = sc;
  want.sit = 1;
  want.turn = sc.random() < 0.5 ? -0.5 : 0.5;
  c.pet()?.show?.('laptop', true);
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
  c.pet()?.show?.('laptop', false);
  want.sit = 0;
  want.turn = 0;
  S.look = null;
  yield 0.4;
  yield sc.move('stretch');
}

function* watch(sc: SceneContext): SceneRun {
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

function* nap(sc: SceneContext): SceneRun {
  const { placement: P, c } = sc;
  c.setMood('yawn', 2.4);
  sc.chat('so sleepy…', 2.4);
  c.sfx('sleep');
  yield sc.move('yawn');
  if (!P.perched) {
    const w = P.where();
    const end = sc.side() < 0 ? w.lo + sc.rand(0, 50) : w.hi - sc.rand(0, 50);
    yield sc.walkTo(end, 50);
  }
  c.sleep(sc.rand(240, 540));
}

function* zoomies(sc: SceneContext): SceneRun {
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

function* screen(sc: SceneContext): SceneRun {
  const { c } = sc;
  const hour = sc.hour();
  const wx = c.weather();
  let pic = 'heart';
  if (sc.random() < 0.4) pic = 'clock';
  else if (wx && sc.random() < 0.65) pic = 'weather';
  else if ((hour >= 19 || hour < 6) && sc.random() < 0.8) pic = 'stars';
  // The weather screen draws a kind: the condition, or "night" for a clear night.
  const kind = wx ? (wx.w === 'clear' && !wx.day ? 'night' : wx.w) : undefined;
  c.show(pic, 3.5, pic === 'weather' ? kind : undefined);
  yield 3.5;
}

function* home(sc: SceneContext): SceneRun {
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

/**
 * The everyday scenes the pet plays on its own. Feature modules may bring
 * their own versions of these (props, lines, games); theirs replace these.
 */
export const LIFE_SCENES: Readonly<Record<string, Scene<SceneContext>>> = Object.freeze({
  fidget,
  explore,
  come,
  love,
  peekaboo,
  busy,
  watch,
  nap,
  zoomies,
  screen,
  home,
});
