// Handling the pet on the real program under Xvfb, openbox and xcompmgr,
// with the pointer driven by xdotool as a person would: pick it up, drag it,
// throw it against the screen edge, poke it and rub it.
import { beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { restOnThePet } from './host';
import { useTestDesktop } from './testDesktop';

const STRUT = 40;
const W = 1280;
const H = 800;

const { desktop: desk, host, shot } = useTestDesktop({ width: W, height: H, strut: STRUT, host: true });

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

beforeAll(async () => {
  await waitFor('a few frames', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk.renders;')) > 2, 15_000);
  // Record what the pet does: triggers fired and landings.
  await host.evaluate(
    'main',
    `const d = globalThis.__pomuDesk;
     const b = d.behaviour;
     globalThis.__fired = [];
     globalThis.__lands = [];
     const fire = b.ctx.fire;
     b.ctx.fire = (t, always) => { globalThis.__fired.push(t); return fire(t, always); };
     const land = d.placement.onLand;
     d.placement.onLand = (speed, perched) => { globalThis.__lands.push([speed, perched, d.placement.x, d.placement.y]); land(speed, perched); };
     b.life.stop();
     return 0;`,
  );
}, 60_000);

interface Where {
  x: number;
  y: number;
  winW: number;
  winH: number;
  petH: number;
  floor: number;
  falling: boolean;
  held: boolean;
  act: string;
}

const where = () =>
  host.evaluate<Where>(
    'main',
    `const p = globalThis.__pomuDesk.placement, S = globalThis.__pomuDesk.behaviour.state;
     return { x: p.x, y: p.y, winW: p.window.winW, winH: p.window.winH, petH: p.window.petH, floor: p.monitors.bounds.floor, falling: p.falling, held: p.held, act: S.act };`,
  );


/** Rests the cursor on the pet until the window takes the cursor there. */
async function hoverPet(): Promise<{ x: number; y: number }> {
  // Nothing the pet starts on its own (a walk, a scene) may move it from under the pointer.
  await host.evaluate('main', 'const b = globalThis.__pomuDesk.behaviour; b.life.stop(); b.state.walk = 0; return 0;');
  const at = await restOnThePet(host, desk);
  // A press takes its grip from the pointer the page saw last: that must be this one.
  await pointerSeen(at.x, at.y);
  await sleep(250);
  return at;
}

/** Waits until the page has seen the pointer at (x, y) and stepped the pet twice since. */
async function pointerSeen(x: number, y: number): Promise<void> {
  await waitFor(`the pointer seen at ${x}, ${y}`, () => host.evaluate<boolean>('main', `const a = globalThis.__pomuDesk.placement.abs; return a.x === ${x} && a.y === ${y};`), 10_000);
  const steps = await host.evaluate<number>('main', 'return globalThis.__pomuDesk.steps;');
  await waitFor('two steps', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk.steps;')) > steps + 1, 10_000);
}

const fired = () => host.evaluate<string[]>('main', 'return globalThis.__fired;');
const lands = () => host.evaluate<Array<[number, boolean, number, number]>>('main', 'return globalThis.__lands;');

describe('handling the pet on the desktop', () => {
  it('follows the pointer while held and drops to the floor when let go', async () => {
    const at = await hoverPet();
    const start = await where();
    desk.xdotool('mousedown', '1');
    // Up and to the right, slowly, as someone carrying it.
    for (let i = 1; i <= 30; i++) {
      desk.xdotool('mousemove', String(at.x + i * 8), String(at.y - i * 10));
      await sleep(25);
    }
    await sleep(200);
    await pointerSeen(at.x + 240, at.y - 300);
    const held = await where();
    expect(held.held).toBe(true);
    expect(held.act).toBe('held');
    expect(held.x - start.x).toBeGreaterThan(200);
    expect(start.y - held.y).toBeGreaterThan(250);
    shot('touch-host-held');
    const before = (await lands()).length;
    desk.xdotool('mouseup', '1');
    // Caught in the air.
    await waitFor('the fall', async () => (await where()).falling, 2000);
    shot('touch-host-falling');
    await waitFor('the landing', async () => (await lands()).length > before, 5000);
    const after = await where();
    expect(after.y).toBe(after.floor);
    expect(after.falling).toBe(false);
    expect(await fired()).toContain('pickup');
  });

  it('throws the pet at the screen edge, where it bounces back and lands', async () => {
    // From a known place with room to the left: wherever the last drop or the
    // desk layout left it, a pet near the edge could not be flicked fast.
    await host.evaluate('main', 'globalThis.__pomuDesk.layout.summon(60); return 0;');
    await waitFor('the portal at rest', () => host.evaluate<boolean>('main', "const pt = globalThis.__pomuDesk.layout.portal; return pt.phase === 'none' && pt.cooldown === 0;"), 10_000);
    await host.evaluate('main', 'globalThis.__pomuDesk.placement.dock(480); return 0;');
    await waitFor('the pet standing left of the middle', async () => {
      const w = await where();
      return !w.falling && w.y === w.floor && w.x + w.winW / 2 === 480;
    }, 5000);
    const at = await hoverPet();
    // The page notes the flight's leftmost point and its fastest leftward speed
    // itself: polling from here can miss the few milliseconds the pet touches
    // the edge, and on a busy machine it may have bounced back by the first read.
    await host.evaluate(
      'main',
      `globalThis.__flightMinX = Infinity;
       globalThis.__flightMinVx = Infinity;
       clearInterval(globalThis.__flightTrack);
       globalThis.__flightTrack = setInterval(() => {
         const p = globalThis.__pomuDesk.placement;
         if (!p.falling) return;
         if (p.x < globalThis.__flightMinX) globalThis.__flightMinX = p.x;
         if (p.vx < globalThis.__flightMinVx) globalThis.__flightMinVx = p.vx;
       }, 2);
       return 0;`,
    );
    desk.xdotool('mousedown', '1');
    // A quick flick to the left and up, let go while still moving.
    for (let i = 1; i <= 8; i++) {
      desk.xdotool('mousemove', String(Math.max(2, at.x - i * 45)), String(at.y - i * 30));
      await sleep(16);
    }
    const before = (await lands()).length;
    desk.xdotool('mouseup', '1');
    await waitFor('the landing', async () => (await lands()).length > before, 6000);
    // Thrown to the left, fast.
    expect(await host.evaluate<number>('main', 'return globalThis.__flightMinVx;')).toBeLessThan(-300);
    const w = await where();
    const lo = await host.evaluate<number>('main', 'const p = globalThis.__pomuDesk.placement; return p.monitors.bounds.l - p.window.edgeMargin;');
    const leftmost = await host.evaluate<number>('main', 'clearInterval(globalThis.__flightTrack); return globalThis.__flightMinX;');
    // It reached the left limit and came back off it.
    expect(leftmost).toBeLessThan(lo + 2);
    expect(w.x).toBeGreaterThan(lo);
    expect(w.y).toBe(w.floor);
  });

  it('gets the "pokeMany" card\'s words in its bubble after five pokes in 4 s', async () => {
    await sleep(1000);
    await host.evaluate('main', 'globalThis.__pomuDesk.behaviour.ctx.hush(); globalThis.__fired.length = 0; return 0;');
    await hoverPet();
    for (let i = 0; i < 5; i++) {
      desk.xdotool('click', '1');
      await sleep(450);
    }
    await waitFor('the many-pokes card', async () => (await fired()).includes('pokeMany'), 3000);
    const words = await host.evaluate<string>('main', "return document.getElementById('words').textContent;");
    expect(words).toBe('eep! too many boops!');
    shot('touch-host-pokemany');
  });

  it('purrs when rubbed', async () => {
    await sleep(4000);
    await host.evaluate('main', 'globalThis.__fired.length = 0; return 0;');
    const at = await hoverPet();
    for (let i = 0; i < 80; i++) {
      const dx = (i % 8) * 6 - 21;
      desk.xdotool('mousemove', String(at.x + dx), String(at.y + (i % 2)));
      await sleep(30);
      if ((await fired()).includes('pet')) break;
    }
    await waitFor('a stroke', async () => (await fired()).includes('pet'), 3000);
    const s = await host.evaluate<{ pats: number; mood: string }>(
      'main',
      'const b = globalThis.__pomuDesk.behaviour; return { pats: b.stored.pats, mood: b.state.mood };',
    );
    expect(s.pats).toBeGreaterThan(0);
  });
});

describe('perching on a window on the desktop', () => {
  it('lands on an ordinary window\'s top edge, stands there, and slips off when the window is moved', async () => {
    // The pointer waits far from the pet: lingering near it (as the last test left it) sends the pet
    // away from its corner for a while, and away from under the window it would go.
    desk.xdotool('mousemove', '1200', '100');
    await sleep(1500);
    await waitFor('the pet to stop avoiding a corner', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.layout.avoid === null;'), 30_000);
    const { xid } = await desk.openWindow('perch-me', 260, 400, 760, 300);
    // The page sees it as the window in front.
    const fg = await waitFor(
      'the window in front',
      () => host.evaluate<{ id: number; l: number; t: number; r: number; b: number } | null>('main', 'return globalThis.__pomuDesk.placement.sense.fg;'),
      8000,
    );
    expect(fg.id).toBe(xid);
    // The pet window, clicked in the tests before, loses the focus to the new window; that ends any
    // summon, so the summon below must come after it.
    await waitFor('the pet window to lose the focus', () => host.evaluate<boolean>('main', 'return !document.hasFocus();'), 10_000);
    // With a window in front the pet keeps to its corner. The desk layout takes a new window in
    // front for the owner moving on, which ends a summon: summon it only once the layout has
    // seen this one, or a slow frame can take it back to the corner from under the pointer.
    await waitFor('the desk layout at work', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.state.working;'), 8000);
    // Summoned, it comes out under the window's middle, once any trip through the corner portal is
    // over (one ending later would carry it off).
    await host.evaluate('main', 'const d = globalThis.__pomuDesk; globalThis.__fired.length = 0; globalThis.__lands.length = 0; d.layout.summon(60); return 0;');
    await waitFor('the portal at rest', () => host.evaluate<boolean>('main', "const pt = globalThis.__pomuDesk.layout.portal; return pt.phase === 'none' && pt.cooldown === 0;"), 10_000);
    await host.evaluate('main', 'globalThis.__pomuDesk.placement.dock(640); return 0;');
    await waitFor('the pet under the window\'s middle', async () => {
      const w = await where();
      return !w.falling && w.y === w.floor && w.x + w.winW / 2 === 640;
    }, 5000);
    const at = await hoverPet();
    expect(at.x).toBeGreaterThan(fg.l + 100);
    expect(at.x).toBeLessThan(fg.r - 100);
    desk.xdotool('mousedown', '1');
    // Lift it well above the window, over its middle: from the floor its feet rise 396 px, to some
    // 40 px above the window's top edge (360 px would leave them a few px above where it perches).
    for (let i = 1; i <= 22; i++) {
      desk.xdotool('mousemove', String(at.x), String(at.y - i * 18));
      await sleep(25);
    }
    // A page slowed down may not have caught up with the pointer yet: let go from the top only.
    await pointerSeen(at.x, at.y - 396);
    await sleep(300);
    desk.xdotool('mouseup', '1');
    await waitFor('the landing', async () => (await lands()).length > 0, 6000);
    const [speed, perched] = (await lands())[0]!;
    expect(perched).toBe(true);
    expect(speed).toBeGreaterThan(0);
    const p = await host.evaluate<{ y: number; winH: number; sink: number; perched: boolean; id: number | null }>(
      'main',
      'const p = globalThis.__pomuDesk.placement; return { y: p.y, winH: p.window.winH, sink: p.window.sink, perched: p.perched, id: p.perch && p.perch.id };',
    );
    expect(p).toMatchObject({ perched: true, id: xid });
    expect(p.y + p.winH).toBe(fg.t + p.sink);
    // It stays while the window stays.
    await sleep(1500);
    expect(await host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.placement.perched;')).toBe(true);
    await waitFor('the perch card', async () => (await fired()).includes('perch'), 3000);
    desk.xdotool('mousemove', '1200', '100');
    await sleep(800);
    shot('touch-host-perched');

    // The owner drags the window up and to the side: the pet slips and falls to the floor.
    desk.xdotool('windowmove', String(xid), '420', '220');
    await waitFor('the slip', async () => (await fired()).includes('slip'), 5000);
    await waitFor('the second landing', async () => (await lands()).length > 1, 6000);
    const after = await where();
    expect(after.y).toBe(after.floor);
    expect(await host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.placement.perched;')).toBe(false);
  });
});

