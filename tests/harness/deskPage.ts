// The pet page as the desk tests want it. `openQuietDesk`: drawn, with the
// cursor parked far from the pet and the pet's own life stopped, so nothing but
// the test moves it. `openDeskPage`: with its clock set and paused, so the
// test runs the clock itself and evaluates in the page with the desk at hand
// (`d` the page, `b` its behaviour, `S` the live state, `stage` the partner stage).
import { expect } from 'vitest';
import { openPage, type OpenOptions, type PageHandle } from './harness';
import { pauseClock } from './pageClock';

export async function openQuietDesk(options: OpenOptions = {}): Promise<PageHandle> {
  const bridge = options.bridge === undefined ? { 'window.cursor_position': { x: 1500, y: 200 } } : options.bridge;
  const h = await openPage('/index.html', { viewport: { width: 300, height: 308 }, transparent: true, ...options, bridge });
  await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  await h.page.evaluate(() => globalThis.__pomuDesk!.behaviour.life.stop());
  return h;
}

export interface DeskPageHandle {
  h: PageHandle;
  /** Runs the page's clock `ms` forward in small steps. */
  run(ms: number, step?: number): Promise<void>;
  /** Runs the page's clock until `fn` (evaluated with the desk at hand) is true, at most `ms`. */
  runUntil(fn: string, ms: number): Promise<void>;
  /** Evaluates in the pet page with the desk at hand. */
  desk<T>(fn: string): Promise<T>;
}

/** Opens the pet page at `at` with this configuration and stored state, once it has drawn. */
export async function openDeskPage(at: number, cfg: Record<string, unknown>, state: Record<string, unknown>): Promise<DeskPageHandle> {
  const h = await openPage('/index.html', {
    viewport: { width: 604, height: 560 },
    transparent: true,
    clockAt: at,
    storage: { 'nibbo.cfg': JSON.stringify(cfg), 'nibbo.state': JSON.stringify(state) },
    bridge: { 'window.cursor_position': { x: 5, y: 5 } },
  });
  await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  await pauseClock(h);
  const desk = <T>(fn: string): Promise<T> =>
    h.page.evaluate(`(() => { const d = globalThis.__pomuDesk; const b = d.behaviour; const S = b.state; const stage = d.partner.stage; return (${fn}); })()`);
  const run = async (ms: number, step = 50) => {
    for (let t = 0; t < ms; t += step) await h.page.clock.runFor(step);
  };
  return {
    h,
    desk,
    run,
    async runUntil(fn, ms) {
      for (let t = 0; t < ms && !(await desk<boolean>(fn)); t += 100) await h.page.clock.runFor(100);
      expect(await desk<boolean>(fn)).toBe(true);
    },
  };
}
