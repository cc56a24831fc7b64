// What host tests that watch the pet window share: a pet quietened for the
// test (no bubble from its first run, no scene of its own) and a screenshot
// of the pet window with a margin around it, for looking at.
import { execFileSync } from 'node:child_process';
import { waitFor } from './desktop';

interface Evaluates {
  evaluate<T>(label: string, body: string): Promise<T>;
}

/**
 * Waits for the pet to be drawn a few times, then hushes it and stops its
 * scene and walk; the daily clock is switched off, so that no moment of the
 * hour (a bedtime wind-down at night, a greeting in the morning) starts a
 * scene of its own over the test's.
 */
export async function quietPet(h: Evaluates): Promise<void> {
  await waitFor('a few frames', async () => ((await h.evaluate<number>('main', 'return globalThis.__pomuDesk?.renders ?? 0;').catch(() => 0)) > 2), 20_000);
  await h.evaluate('main', 'const b = globalThis.__pomuDesk.behaviour; delete b.hooks.dailyClock; b.ctx.hush(); b.life.stop(); b.state.walk = 0; return 0;');
}

/** The pet window's place and size on the desktop. */
export function petWindowBox(h: Evaluates): Promise<{ x: number; y: number; w: number; h: number }> {
  return h.evaluate('main', 'const p = globalThis.__pomuDesk.placement; return { x: p.x, y: p.y, w: p.window.winW, h: p.window.winH };');
}

/** Crops a whole-desktop screenshot (`shot` saves it as NAME-full) to the pet window and 40 px around it; the crop's path. */
export async function petWindowShot(shot: (name: string) => string, h: Evaluates, name: string): Promise<string> {
  const full = shot(`${name}-full`);
  const w = await petWindowBox(h);
  const x = Math.max(0, w.x - 40);
  const y = Math.max(0, w.y - 40);
  const out = full.replace(/-full\.png$/, '.png');
  execFileSync('convert', [full, '-crop', `${w.w + 80}x${w.h + 80}+${x}+${y}`, '+repage', out]);
  return out;
}
