// Dragging, throwing and perching in the real pet page with a stand-in host:
// two monitors side by side, a cursor the test moves on the desktop, and a
// `sense` answer with a window the pet can stand on.
import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage, type PageHandle } from '../harness';
import type { HostPlacement } from '../../pages/desk/placement/hostPlacement';

afterAll(async () => {
  await closeHarness();
});

const monitor = (x: number, name: string) => ({
  name,
  position: { x, y: 0 },
  size: { width: 1920, height: 1080 },
  scaleFactor: 1,
  workArea: { position: { x, y: 0 }, size: { width: 1920, height: 1032 } },
});
const A = monitor(0, 'A');
const B = monitor(1920, 'B');
const FLOOR = 1032 - 308;

interface Win {
  id: number;
  l: number;
  t: number;
  r: number;
  b: number;
  max: boolean;
}

interface Rig {
  h: PageHandle;
  cursor: { x: number; y: number };
  /** The desktop's windows, the first in front; `sense` reports the front one and the asked-for perch. */
  windows: Win[];
}

async function open(): Promise<Rig> {
  const rig: Rig = { h: null as unknown as PageHandle, cursor: { x: 5, y: 5 }, windows: [] };
  rig.h = await openPage('/index.html', {
    viewport: { width: 300, height: 308 },
    transparent: true,
    bridge: {
      'window.available_monitors': [A, B],
      'window.current_monitor': A,
      'window.cursor_position': () => ({ ...rig.cursor }),
      // As the host answers: `perch` only for the window the page asks about, while it exists.
      sense: (args: Record<string, unknown>) => {
        const asked = (args as { perch?: unknown }).perch;
        const perch = rig.windows.find((w) => w.id === asked) ?? null;
        return { audio: 0, full: false, fg: rig.windows[0] ?? null, perch, mic: false };
      },
    },
  });
  await rig.h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  await rig.h.page.evaluate(() => {
    const d = globalThis.__pomuDesk!;
    d.behaviour.life.stop();
    globalThis.__lands = [];
    const land = d.placement.onLand!;
    d.placement.onLand = (speed, perched) => {
      globalThis.__lands!.push([speed, perched]);
      land(speed, perched);
    };
  });
  return rig;
}

declare global {
  // eslint-disable-next-line no-var
  var __lands: Array<[number, boolean]> | undefined;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Moves the pet to desktop x and waits until the page has laid it out there. */
async function dock(h: PageHandle, x: number): Promise<void> {
  const steps = await h.page.evaluate((to) => {
    const d = globalThis.__pomuDesk!;
    d.placement.dock(to);
    d.scheduler.wake();
    return d.steps;
  }, x);
  await h.page.waitForFunction((n) => globalThis.__pomuDesk!.steps > n + 2, steps);
}

/** Window position last sent to the host. */
function sent(h: PageHandle): { x: number; y: number } {
  const c = h.callsOf('window.set_position').at(-1)!;
  return c.args as { x: number; y: number };
}

/** A page point on the pet's body. */
async function petPoint(h: PageHandle): Promise<{ x: number; y: number }> {
  return h.page.evaluate(() => {
    const c = document.getElementById('c')!.getBoundingClientRect();
    return { x: Math.round(c.left + c.width / 2), y: Math.round(c.top + c.height * 0.62) };
  });
}

/** Presses the pet, carries the cursor along `path` (desktop px), a point every 50 ms, and lets go. */
async function carry(rig: Rig, path: Array<{ x: number; y: number }>): Promise<void> {
  const { h } = rig;
  const at = await petPoint(h);
  const w = sent(h);
  // The stand-in host answers the cursor poll slower than a real one: each point is held until the page saw it.
  const seen = (p: { x: number; y: number }) =>
    h.page.waitForFunction(([x, y]) => {
      const a = globalThis.__pomuDesk!.placement.abs;
      return a.x === x && a.y === y;
    }, [p.x, p.y] as const);
  rig.cursor = { x: w.x + at.x, y: w.y + at.y };
  await h.page.mouse.move(at.x, at.y);
  await seen(rig.cursor);
  await sleep(250);
  await h.page.mouse.down();
  for (const p of path) {
    rig.cursor = p;
    await seen(p);
    await sleep(16);
  }
  await h.page.mouse.up();
}

const landed = (h: PageHandle, n: number) => h.page.waitForFunction((k) => (globalThis.__lands?.length ?? 0) >= k, n, { timeout: 8000 });

describe('throwing and perching in the page', () => {
  it('throws the pet across the shared edge onto the next monitor', async () => {
    const rig = await open();
    try {
      await dock(rig.h, 1700);
      const w = sent(rig.h);
      const start = { x: w.x + 150, y: w.y + 200 };
      const path = Array.from({ length: 12 }, (_, i) => ({ x: start.x + (i + 1) * 40, y: start.y - (i + 1) * 25 }));
      await carry(rig, path);
      await landed(rig.h, 1);
      const p = await rig.h.page.evaluate(() => {
        const P = globalThis.__pomuDesk!.placement as HostPlacement;
        return { x: P.x, y: P.y, ml: P.monitors.bounds.ml, centre: P.x + P.window.winW / 2 };
      });
      expect(p.ml).toBe(1920);
      expect(p.centre).toBeGreaterThan(1920);
      expect(p.y).toBe(FLOOR);
      expect(sent(rig.h).x).toBeGreaterThanOrEqual(1920);
    } finally {
      await rig.h.close();
    }
  });

  it('lands on a window\'s top edge, stands there, and slips when the window moves', async () => {
    const rig = await open();
    try {
      const top = 560;
      rig.windows = [{ id: 41, l: 300, t: top, r: 1300, b: 1000, max: false }];
      // With a window in front the pet keeps to its corner; summoned, it comes out under the window.
      // (The window coming to the front ends a summon, so the page sees it first.)
      await rig.h.page.waitForFunction(() => globalThis.__pomuDesk!.placement.workspace().active?.id === 41);
      await rig.h.page.evaluate(() => globalThis.__pomuDesk!.layout.summon(60));
      await dock(rig.h, 800);
      const w = sent(rig.h);
      const start = { x: w.x + 150, y: w.y + 200 };
      // Straight up, well above the window's top, then let go.
      const path = Array.from({ length: 14 }, (_, i) => ({ x: start.x, y: start.y - (i + 1) * 40 }));
      await carry(rig, path);
      await landed(rig.h, 1);
      const perched = await rig.h.page.evaluate(() => {
        const P = globalThis.__pomuDesk!.placement as HostPlacement;
        return { bottom: P.y + P.window.winH, sink: P.window.sink, perched: P.perched, lands: globalThis.__lands };
      });
      expect(perched.perched).toBe(true);
      expect(perched.bottom).toBe(top + perched.sink);
      expect(perched.lands![0]![1]).toBe(true);
      // The host is asked about the perch window from now on, and the pet stays.
      await sleep(1000);
      const asks = rig.h.callsOf('sense').length;
      // Two more polls: the first one's answer has come back by the second.
      await expect.poll(() => rig.h.callsOf('sense').length).toBeGreaterThan(asks + 1);
      const asked = rig.h.callsOf('sense').slice(asks).map((c) => (c.args as { perch: unknown }).perch);
      expect(asked).toEqual(asked.map(() => 41));
      await rig.h.screenshot('touch-perched');
      expect(await rig.h.page.evaluate(() => globalThis.__pomuDesk!.placement.perched)).toBe(true);
      // The owner drags the window away and up: the pet slips and falls to the floor.
      expect(await rig.h.page.evaluate(() => globalThis.__lands!.length)).toBe(1);
      rig.windows = [{ id: 41, l: 900, t: top - 200, r: 1900, b: 800, max: false }];
      await landed(rig.h, 2);
      const after = await rig.h.page.evaluate(() => {
        const P = globalThis.__pomuDesk!.placement as unknown as { y: number; perched: boolean };
        return { y: P.y, perched: P.perched, mood: globalThis.__pomuDesk!.behaviour.state.mood };
      });
      expect(after).toMatchObject({ y: FLOOR, perched: false });
    } finally {
      await rig.h.close();
    }
  });
});
