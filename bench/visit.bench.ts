// A visit's frames on the software tier (headless Chromium without WebGL2),
// the pet page in a browser tab at size 1.25:
// - visit-frame-p95: each drawn frame while a visitor is on stage (two rigs,
//   the canvas widened for the guest), from the frame callback's start to its
//   end;
// - visit-frame-ratio-p95: that p95 over the p95 of the same pet's drawn
//   frames playing gestures alone (its floor, measured in the same run), and
//   the floor's p95 on its own. Needs the page build.
import { launchChromium, servePages } from '../tests/harness';
import { median, percentile, report } from './report';

const SIZE = 1.25;
const VISIT_MS = 30_000;
const NO_WEBGL2 = `
  const realGet = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attrs) {
    return type === 'webgl2' ? null : realGet.call(this, type, attrs);
  };`;

async function main(): Promise<void> {
  const server = await servePages();
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 460 } });
    await page.addInitScript(NO_WEBGL2);
    await page.addInitScript(`localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, size: ${SIZE}, desk: { roam: false } }));`);
    await page.goto(`${server.origin}/index.html`);
    await page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
    const tier = await page.evaluate(() => globalThis.__pomuDesk!.renderer.tier);
    if (tier !== 'software') throw new Error(`visit bench: the ${tier} tier drew the pet, not the software one`);
    // Each drawn frame's length, read at the next frame's layout stage: with a
    // visitor on stage, or with the pet alone playing a gesture.
    await page.evaluate(() => {
      const d = globalThis.__pomuDesk!;
      const b = d.behaviour;
      b.life.stop();
      const g = globalThis as unknown as { __one: number[]; __two: number[] };
      g.__one = [];
      g.__two = [];
      const tick = b.hooks.deskLayout;
      let was = '';
      let renders = d.renders;
      b.hooks.deskLayout = (bb, dt, time) => {
        if (d.renders > renders) {
          if (was === 'two') g.__two.push(d.frameMs);
          else if (was === 'one') g.__one.push(d.frameMs);
        }
        renders = d.renders;
        tick?.(bb, dt, time);
        // The owner is about: the pet stays awake and turned to it.
        bb.state.touchAt = Date.now();
        was = d.visits.visitor !== null ? 'two' : bb.state.quirk !== null ? 'one' : '';
      };
    });
    // The floor: the pet alone, playing gestures (drawn every frame, as while it hosts).
    for (let round = 0; round < 3; round++) {
      for (const gesture of ['wave', 'dance', 'cheer', 'selfhug']) {
        await page.evaluate((name) => globalThis.__pomuDesk!.behaviour.quirk(name), gesture);
        await page.waitForFunction(() => globalThis.__pomuDesk!.behaviour.state.quirk === null, undefined, { timeout: 15_000 });
      }
    }
    // A visit: the partner's pet walks in, hugs, dances, sits and walks off again.
    await page.evaluate((ms) => {
      const d = globalThis.__pomuDesk!;
      d.visits.guest.arrive({ name: 'Mochi', colors: { body: '#ffe6ef', accent: '#f07aa0' }, look: { ears: 'bunny', tail: true } }, ms, { side: 1 });
      d.behaviour.life.start('host');
    }, VISIT_MS);
    await page.waitForFunction(() => globalThis.__pomuDesk!.visits.visitor === null, undefined, { timeout: VISIT_MS + 20_000, polling: 250 });
    const { one, two } = await page.evaluate(() => {
      const g = globalThis as unknown as { __one: number[]; __two: number[] };
      return { one: g.__one, two: g.__two };
    });
    console.error(`visit bench: ${two.length} visit frames (median ${median(two).toFixed(2)} ms), ${one.length} one-pet frames (median ${median(one).toFixed(2)} ms)`);
    const p95 = percentile(two, 95);
    const floor = percentile(one, 95);
    report('visit-frame-p95', p95, 'ms', 16);
    report('visit-frame-ratio-p95', p95 / floor, 'x', 2);
    report('visit-floor-frame-p95', floor, 'ms', 8);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
