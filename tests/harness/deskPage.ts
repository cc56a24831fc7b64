// The pet page opened for a browser test with its clock set and paused: the
// test runs the clock itself and evaluates in the page with the desk at hand
// (`d` the page, `b` its behaviour, `S` the live state, `stage` the partner stage).
import { expect } from 'vitest';
import { openPage, type PageHandle } from './harness';
import { pauseClock } from './pageClock';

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
