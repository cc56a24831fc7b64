// Sky notes:
// - sky-encode-ms: encoding (thinning 16 strokes of 1024 points each to 224,
//   re-timing, writing the bytes) a note that fills the whole drawing area,
//   in Node: median of 200;
// - sky-trace-frame-ratio: the pet page in headless Chromium (software tier)
//   tracing a full 224-point note in its bubble: each frame's work (the pet's
//   frame plus the drawing's redraws since the frame before) at p95, over the
//   p95 frame of the same pet at rest in the same run. Needs the page build.
import type { Browser } from 'playwright-core';
import { launchChromium, servePages } from '../tests/harness';
import { encodeTrace, type SkyDrawing } from '../pages/link/sky';
import { median, percentile, report } from './report';
import { NO_WEBGL } from './softwareTier';

/** 16 strokes of 1024 points wandering over the whole area, 8 ms apart. */
function fullNote(): SkyDrawing {
  let seed = 7;
  const r = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  return Array.from({ length: 16 }, (_, k) => {
    let x = 180;
    let y = 99;
    return {
      ink: k % 5,
      points: Array.from({ length: 1024 }, (_, i) => {
        x = Math.min(359, Math.max(1, x + (r() - 0.5) * 40));
        y = Math.min(197, Math.max(1, y + (r() - 0.5) * 24));
        return { x, y, t: k * 9000 + i * 8 };
      }),
    };
  });
}

function encoding(): number[] {
  const note = fullNote();
  const ms: number[] = [];
  for (let i = 0; i < 220; i++) {
    const t0 = performance.now();
    const t = encodeTrace(note);
    const dt = performance.now() - t0;
    if (!t) throw new Error('the full note did not encode');
    if (i >= 20) ms.push(dt);
  }
  return ms;
}

// Frame work sampled at each frame's desk-layout stage (the frame before's
// length), with the sky drawing's own redraws (its 32 ms timers) added to
// the frame they fall before.
const SAMPLER = `
  const d = globalThis.__pomuDesk;
  const b = d.behaviour;
  b.life.stop();
  const g = globalThis;
  g.__skyMs = 0;
  g.__frames = [];
  const realTimeout = g.setTimeout;
  g.setTimeout = (fn, ms, ...a) => realTimeout(() => {
    if (ms !== 32) return fn(...a);
    const t0 = performance.now();
    try { return fn(...a); } finally { g.__skyMs += performance.now() - t0; }
  }, ms);
  const tick = b.hooks.deskLayout;
  let first = true;
  b.hooks.deskLayout = (bb, dt, time) => {
    if (!first) g.__frames.push(d.frameMs + g.__skyMs);
    first = false;
    g.__skyMs = 0;
    tick?.(bb, dt, time);
  };
  0;`;

async function tracing(browser: Browser, origin: string): Promise<{ rest: number[]; trace: number[] }> {
  const context = await browser.newContext({ viewport: { width: 300, height: 330 } });
  await context.addInitScript(NO_WEBGL);
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  const tier = await page.evaluate(() => globalThis.__pomuDesk!.renderer.tier);
  if (tier !== 'software') throw new Error(`pet on the ${tier} tier`);
  await page.evaluate(SAMPLER);
  const note = encodeTrace(fullNote())!;
  const take = () => page.evaluate(() => (globalThis as unknown as { __frames: number[] }).__frames.splice(0));
  const rest: number[] = [];
  const trace: number[] = [];
  // Rest and tracing take turns, so that a busy moment of the machine falls on both alike.
  for (let run = 0; run < 8; run++) {
    await page.waitForTimeout(6000);
    rest.push(...(await take()));
    const played = await page.evaluate((t) => globalThis.__pomuDesk!.interaction.skyNotes.play(t, null), note);
    if (!played) throw new Error('the note did not play');
    await page.waitForFunction(() => globalThis.__pomuDesk!.behaviour.state.pen !== undefined);
    await page.waitForFunction(() => globalThis.__pomuDesk!.behaviour.state.pen === undefined, undefined, { timeout: 15000 });
    trace.push(...(await take()));
    await page.evaluate(() => globalThis.__pomuDesk!.behaviour.ctx.hush());
  }
  await context.close();
  return { rest, trace };
}

async function main(): Promise<void> {
  report('sky-encode-ms', median(encoding()), 'ms', 2);
  const server = await servePages();
  const browser = await launchChromium();
  try {
    const { rest, trace } = await tracing(browser, server.origin);
    console.error(`sky bench: ${rest.length} resting frames (p95 ${percentile(rest, 95).toFixed(2)} ms), ${trace.length} tracing frames (p95 ${percentile(trace, 95).toFixed(2)} ms)`);
    report('sky-trace-frame-ratio', percentile(trace, 95) / percentile(rest, 95), 'x', 1.5);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
