// Every scene of the pet on the real program, started by name the way the
// editor and the menu start them, photographed mid-scene: one picture per
// scene around the pet window, and a strip of them all.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { SCREENSHOT_DIR as SHOTS } from '../harness';
import { waitFor } from './desktop';
import { restOnThePet } from './host';
import { useTestDesktop } from './testDesktop';

const W = 1280;
const H = 800;
const STRUT = 40;

const { desktop: desk, host, shot } = useTestDesktop({ width: W, height: H, strut: STRUT, host: true });

/** The activity scenes a card, the menu or the editor may ask for by name. */
const ASKED = ['explore', 'peekaboo', 'love', 'butterfly', 'busy', 'watch', 'nap', 'zoomies', 'screen'];
/** Scenes the pet starts on its own: [picture, scene, seconds after the start it is taken]. */
const SCENES: Array<[string, string, number]> = [
  ['fidget', 'fidget', 0.6], ['explore', 'explore', 2.5], ['come', 'come', 1], ['love', 'love', 2.2],
  ['peekaboo', 'peekaboo', 4.5], ['peekaboo-right', 'peekaboo', 6], ['busy', 'busy', 2.5], ['watch', 'watch', 2],
  ['nap', 'nap', 1.5], ['zoomies', 'zoomies', 1.2], ['screen', 'screen', 1], ['home', 'home', 1], ['sulk', 'sulk', 7],
  ['brushed', 'brushed', 1.5], ['cooldown', 'cooldown', 10], ['hide', 'hide', 0.9], ['lid-typing', 'lid', 2.5],
  ['lid', 'lid', 5.2], ['bubblepoke', 'bubblepoke', 2.1], ['star', 'star', 0.5], ['coin', 'coin', 3.2],
  ['remember', 'remember', 1.4], ['umbrella', 'umbrella', 4.4], ['ball', 'ball', 4], ['butterfly', 'butterfly', 3],
  ['jar', 'jar', 2], ['leaf', 'leaf', 2.5],
];

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Readies the pet for `name`: nothing else running, awake, the owner about, what the scene needs. */
const ready = (name: string, picture = name) =>
  host.evaluate(
    'main',
    `const d = globalThis.__pomuDesk, b = d.behaviour, S = b.state;
     b.life.stop();
     if (S.act === 'sleep') b.setAct('idle');
     b.ctx.hush();
     S.still = 0; S.touchAt = Date.now(); S.crossUntil = 0;
     b.cfg().personality.chatty = 1;
     if (${JSON.stringify(name)} === 'cooldown') S.crossUntil = Date.now() + 30000;
     if (${JSON.stringify(name)} === 'remember') b.mem.favouriteGift = () => 'flower';
     if (${JSON.stringify(name)} === 'home') b.mem.setHome(Math.round(d.placement.where().x) + 300);
     // Near the right end of the range, where peekaboo hides off the screen's edge.
     if (${JSON.stringify(picture)} === 'peekaboo-right') { const w = d.placement.where(); S.walk = 0; d.placement.walk(w.hi - 150 - w.x); }
     return 0;`,
  );

const running = () => host.evaluate<string>('main', 'return globalThis.__pomuDesk.behaviour.life.scene;');

/** Cuts the desktop picture down to the pet window and a margin around it. */
function cropToPet(png: string, out: string, g: { x: number; y: number; width: number; height: number }): string {
  const x = Math.max(0, g.x - 120);
  const y = Math.max(0, g.y - 40);
  const w = Math.min(W - x, g.width + 240);
  const h = Math.min(H - y, g.height + 80);
  execFileSync('convert', [png, '-crop', `${w}x${h}+${x}+${y}`, '+repage', out]);
  return out;
}

describe('scenes on the desktop', () => {
  it('each scene asked for by name starts and plays', async () => {
    await waitFor('a few frames', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk.renders;')) > 2, 15_000);
    for (const name of ASKED) {
      await ready(name);
      // The same path as the editor's "Play on desk" through "nibbo.ask".
      await host.evaluate('main', `globalThis.__pomuDesk.menu.ask(JSON.stringify({ scene: ${JSON.stringify(name)}, at: Date.now() })); return 0;`);
      expect(await running()).toBe(name);
    }
  });

  it('photographs every scene mid-way', async () => {
    const xid = (await host.windows()).find((w) => w.label === 'main')!.xid ?? 0;
    const crops: string[] = [];
    const seen: Record<string, unknown> = {};
    for (const [picture, name, at] of SCENES) {
      await ready(name, picture);
      const ok = await host.evaluate<boolean>('main', `return globalThis.__pomuDesk.behaviour.life.start(${JSON.stringify(name)});`);
      expect(ok, name).toBe(true);
      await sleep(at * 1000);
      seen[picture] = await host.evaluate(
        'main',
        `const d = globalThis.__pomuDesk, b = d.behaviour, S = b.state;
         const props = {};
         for (const [k, p] of d.pet().props) if (p.visible) props[k] = Math.round(p.scale.x * 100) / 100;
         return { scene: b.life.scene, act: S.act, quirk: S.quirk, mood: S.mood, want: { ...S.want }, now: { sit: S.now.sit, hold: S.now.hold }, props, x: d.placement.where() };`,
      );
      const png = shot(`scene-${picture}`);
      crops.push(cropToPet(png, join(SHOTS, `scene-${picture}-pet.png`), desk.geometry(xid)));
    }
    await host.evaluate('main', 'globalThis.__pomuDesk.behaviour.life.stop(); return 0;');
    writeFileSync(join(SHOTS, 'scenes-strip.json'), JSON.stringify(seen, null, 1));
    execFileSync('montage', [...crops.flatMap((c, i) => ['-label', SCENES[i]![0], c]), '-tile', '9x', '-geometry', '+4+4', '-background', '#d8d2c4', join(SHOTS, 'scenes-strip.png')]);
  }, 180_000);

  it('a sulking pet grumbles when poked and is made up by pets', async () => {
    await waitFor('a few frames', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk?.renders ?? 0;')) > 2, 15_000);
    await ready('sulk');
    await host.evaluate('main', "const b = globalThis.__pomuDesk.behaviour; b.state.ignored = 0; b.life.start('sulk'); return 0;");
    await sleep(2500);
    await restOnThePet(host, desk);
    await sleep(250);
    desk.xdotool('click', '1');
    const words = () => host.evaluate<string>('main', "return document.getElementById('words').textContent;");
    await waitFor('a grumble', async () => ['hmph!', '…', 'not talking to you.'].includes(await words()), 10_000);
    shot('scene-sulk-poked');
    const sulk = () => host.evaluate<number>('main', 'return globalThis.__pomuDesk.behaviour.state.sulk;');
    expect(await sulk()).toBe(2);
    // Two strokes' worth of rubbing (the rubbing itself is the touch test's), one after the other:
    // the pet takes a stroke once 0.85 s of its own time has passed since the last.
    for (let i = 0; i < 2; i++) {
      await host.evaluate('main', 'globalThis.__pomuDesk.behaviour.state.rub = 1e4; return 0;');
      await waitFor('a stroke taken', async () => (await sulk()) < 2 - i, 10_000);
    }
    expect(await sulk()).toBe(0);
    desk.xdotool('mousemove', '10', '10');
    await waitFor('made up', async () => (await words()) === '…one more cuddle? ♥', 8000);
    shot('scene-sulk-made-up');
  }, 60_000);
});
