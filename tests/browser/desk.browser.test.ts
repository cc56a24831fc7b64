// The pet page in headless Chromium with a stand-in host answered from here,
// and a second page on the same origin playing the editor: it writes into the
// shared local storage and the pet page reacts.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, type BridgeCall, type PageHandle } from '../harness';

afterAll(async () => {
  await closeHarness();
});

const MONITOR = {
  name: 'Test-1',
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  scaleFactor: 1,
  workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1032 } },
};

interface Desk {
  handle: PageHandle;
  context: BrowserContext;
  pet: Page;
  editor: Page;
  calls: BridgeCall[];
  loads: number;
}

/** A pet page inside a stand-in host, and an editor page beside it on the same origin. */
async function openDesk(sense: () => unknown = () => ({ audio: 0, full: false, fg: null, perch: null, mic: false }), init?: string): Promise<Desk> {
  const handle = await openPage('/index.html', {
    viewport: { width: 300, height: 308 },
    transparent: true,
    init,
    bridge: {
      'window.available_monitors': [MONITOR],
      'window.current_monitor': MONITOR,
      'window.cursor_position': { x: 5, y: 5 },
      sense,
    },
  });
  const pet = handle.page;
  await pet.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  const editor = await handle.context.newPage();
  await editor.goto(handle.origin + BLANK_PATH);
  const desk: Desk = { handle, context: handle.context, pet, editor, calls: handle.calls, loads: 1 };
  pet.on('load', () => desk.loads++);
  return desk;
}

const ops = (d: Desk) => d.calls.filter((c) => c.cmd.startsWith('window.')).map((c) => c.cmd.slice(7));

describe('pet page in a host', () => {
  let desk: Desk;
  beforeAll(async () => {
    desk = await openDesk();
  });
  afterAll(async () => {
    await desk.handle.close();
  });

  it('sizes, places and only then shows its window', () => {
    const o = ops(desk);
    const size = desk.calls.find((c) => c.cmd === 'window.set_size');
    expect(size?.args).toEqual({ width: 300, height: 308 });
    const firstMove = desk.calls.find((c) => c.cmd === 'window.set_position');
    // Left home corner on a 1920 × 1080 screen with a 48 px taskbar.
    expect(firstMove?.args).toEqual({ x: 0, y: 724 });
    expect(o.indexOf('show')).toBeGreaterThan(o.indexOf('set_position'));
    expect(o.filter((c) => c === 'show')).toHaveLength(1);
  });

  it('draws the pet on a canvas of the pet box size at the bottom centre', async () => {
    const box = await desk.pet.evaluate(() => {
      const c = document.getElementById('c')!;
      const r = c.getBoundingClientRect();
      return { w: r.width, h: r.height, bottom: r.bottom, label: c.getAttribute('aria-label'), role: c.getAttribute('role') };
    });
    expect(box.w).toBeCloseTo(168, 0);
    expect(box.h).toBeCloseTo(198, 0);
    expect(box.bottom).toBeCloseTo(308, 0);
    expect(box.role).toBe('button');
  });

  it('writes the canvas styles only when its layout changes, not every frame', async () => {
    await desk.pet.bringToFront();
    const seen = await desk.pet.evaluate(async () => {
      const d = globalThis.__pomuDesk!;
      const c = document.getElementById('c')!;
      let writes = 0;
      const mo = new MutationObserver((r) => (writes += r.length));
      mo.observe(c, { attributes: true, attributeFilter: ['style'] });
      const keys = new Set<string>();
      const steps0 = d.steps;
      const t0 = performance.now();
      // A second and a half, and on a slow machine until a few steps have run.
      while (performance.now() - t0 < 1500 || (d.steps - steps0 <= 5 && performance.now() - t0 < 20_000)) {
        keys.add(`${Math.round(d.placement.shift)} ${Math.round(d.behaviour.state.now.duck * 198)}`);
        await new Promise((r) => setTimeout(r, 5));
      }
      mo.disconnect();
      return { writes, layouts: keys.size, steps: d.steps - steps0 };
    });
    expect(seen.steps).toBeGreaterThan(5);
    expect(seen.writes).toBeLessThanOrEqual(seen.layouts);
  });

  it('makes the window click-through away from the pet', () => {
    const ignore = desk.calls.filter((c) => c.cmd === 'window.set_ignore_cursor_events');
    expect(ignore[0]?.args).toEqual({ ignore: true });
  });

  it('rebuilds the pet once for a look change, not for a name change', async () => {
    const before = await desk.pet.evaluate(() => globalThis.__pomuDesk!.rebuilds);
    await desk.editor.evaluate(() => {
      localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, name: 'Mochi' }));
    });
    await desk.pet.waitForFunction(() => globalThis.__pomuDesk!.cfg().name === 'Mochi');
    expect(await desk.pet.evaluate(() => globalThis.__pomuDesk!.rebuilds)).toBe(before);
    await desk.editor.evaluate(() => {
      localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, name: 'Mochi', colors: { body: '#ffd0e0' } }));
    });
    await desk.pet.waitForFunction((n) => globalThis.__pomuDesk!.rebuilds > n, before);
    await desk.pet.waitForTimeout(300);
    expect(await desk.pet.evaluate(() => globalThis.__pomuDesk!.rebuilds)).toBe(before + 1);
    expect(await desk.pet.evaluate(() => document.documentElement.style.getPropertyValue('--pet'))).toBe('#b7a3ee');
  });

  it('puts back on the rebuilt pet what its offer showed: the letter, the gift, the apology flower', async () => {
    const cases: Array<[kind: string, data: Record<string, unknown>, prop: string]> = [
      ['note', {}, 'letter'],
      ['task', { id: 'a1b2c3d4e5f60718' }, 'letter'],
      ['gift', { emoji: '🍫' }, 'chocolate'],
      ['sorry', {}, 'flower'],
    ];
    for (const [i, [kind, data, prop]] of cases.entries()) {
      const seen = await desk.pet.evaluate(
        async ({ kind, data, body }) => {
          const d = globalThis.__pomuDesk!;
          const b = d.behaviour;
          b.life.stop();
          b.state.offer = { ...data, kind, t: 0, again: false };
          const cfg = JSON.parse(localStorage.getItem('nibbo.cfg') ?? '{}');
          localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, ...cfg, colors: { ...cfg.colors, body } }));
          const before = d.rebuilds;
          d.checkConfig();
          // A few frames on the new rig: what it took up stays up.
          const steps = d.steps;
          const t0 = performance.now();
          while (performance.now() - t0 < 300 || (d.steps - steps < 3 && performance.now() - t0 < 20_000)) {
            await new Promise((r) => setTimeout(r, 20));
          }
          const on = [...d.pet().props].filter(([, p]) => p.on).map(([name]) => name);
          b.state.offer = null;
          return { rebuilt: d.rebuilds - before, on };
        },
        { kind, data, body: ['#ffe0c0', '#c0ffe0'][i % 2]! },
      );
      expect(seen, kind).toEqual({ rebuilt: 1, on: [prop] });
    }
  });

  it('marks the canvas while the dragon costume is worn, across a rebuild', async () => {
    const costume = () => desk.pet.evaluate(() => document.getElementById('c')!.dataset['costume'] ?? null);
    expect(await costume()).toBe(null);
    await desk.pet.evaluate(() => {
      globalThis.__pomuDesk!.behaviour.state.costumeT = 30;
    });
    // Worn at the next step; a loaded machine may space the steps out.
    await expect.poll(costume, { timeout: 5000 }).toBe('dragon');
    await desk.pet.evaluate(() => {
      const cfg = JSON.parse(localStorage.getItem('nibbo.cfg') ?? '{}');
      localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, ...cfg, colors: { ...cfg.colors, body: '#e0d0ff' } }));
      globalThis.__pomuDesk!.checkConfig();
    });
    expect(await desk.pet.evaluate(() => globalThis.__pomuDesk!.pet().dragon)).toBe(true);
    expect(await costume()).toBe('dragon');
    await desk.pet.evaluate(() => {
      globalThis.__pomuDesk!.behaviour.state.costumeT = 0.05;
    });
    await expect.poll(costume, { timeout: 5000 }).toBe(null);
  });

  it('takes a change of roaming at once, without a reload: the pet goes home each time', async () => {
    await desk.pet.evaluate(() => {
      const ops = globalThis.__pomuDesk!.behaviour.desk;
      const home = ops.home.bind(ops);
      const g = globalThis as { __homes?: number };
      g.__homes = 0;
      ops.home = () => {
        g.__homes!++;
        home();
      };
    });
    const homes = () => desk.pet.evaluate(() => (globalThis as { __homes?: number }).__homes);
    const roam = (on: boolean) =>
      desk.editor.evaluate((on) => {
        const cfg = JSON.parse(localStorage.getItem('nibbo.cfg') ?? '{}');
        localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, ...cfg, desk: { ...cfg.desk, roam: on } }));
      }, on);
    const loads = desk.loads;
    await roam(false);
    await expect.poll(homes).toBe(1);
    expect(await desk.pet.evaluate(() => globalThis.__pomuDesk!.cfg().desk.roam)).toBe(false);
    // Staying put is what the pet does now.
    await expect.poll(() => desk.pet.evaluate(() => globalThis.__pomuDesk!.behaviour.state.stay)).toBe(true);
    await roam(true);
    await expect.poll(homes).toBe(2);
    expect(await desk.pet.evaluate(() => globalThis.__pomuDesk!.cfg().desk.roam)).toBe(true);
    expect(desk.loads).toBe(loads);
  });

  it('resizes the window when the pet size changes', async () => {
    await desk.editor.evaluate(() => {
      localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, name: 'Mochi', colors: { body: '#ffd0e0' }, size: 1.6 }));
    });
    await desk.pet.waitForFunction(() => document.getElementById('c')!.getBoundingClientRect().height > 500);
    await expect.poll(() => desk.calls.filter((c) => c.cmd === 'window.set_size').at(-1)?.args).toEqual({ width: 448, height: 638 });
    // Still standing on the floor.
    await expect.poll(() => desk.calls.filter((c) => c.cmd === 'window.set_position').at(-1)?.args['y']).toBe(1032 - 638);
  });

  it('takes a desk request only while it is fresh', async () => {
    const touch = () => desk.pet.evaluate(() => globalThis.__pomuDesk!.behaviour.state.touchAt);
    const t0 = await touch();
    const stale = await desk.handle.storageEvent('nibbo.desk.request');
    await desk.editor.evaluate(() => {
      localStorage.setItem('nibbo.desk.request', JSON.stringify({ action: 'show', at: Date.now() - 6000 }));
    });
    await stale();
    await desk.pet.waitForTimeout(200);
    expect(await touch()).toBe(t0);
    await desk.editor.evaluate(() => {
      localStorage.setItem('nibbo.desk.request', JSON.stringify({ action: 'show', at: Date.now() }));
    });
    await expect.poll(touch).toBeGreaterThan(t0);
  });
});

/**
 * Notes in the page's session storage (it outlives a reload) when each change
 * of "nibbo.pair" or "nibbo.cmd" arrived (before the page's own listener) and
 * when a reload began, so the pause between them is the page's own, however
 * slowly the test's calls come and go.
 */
const RELOAD_TIMES = `(() => {
  const note = (name) => {
    const list = JSON.parse(sessionStorage.getItem(name) ?? '[]');
    list.push(performance.timeOrigin + performance.now());
    sessionStorage.setItem(name, JSON.stringify(list));
  };
  addEventListener('storage', (e) => {
    if (e.key === 'nibbo.pair' || e.key === 'nibbo.cmd') note('test.changes');
  }, true);
  navigation.addEventListener('navigate', (e) => {
    if (e.navigationType === 'reload') note('test.reloads');
  });
})();`;

const reloadTimes = (desk: Desk) =>
  desk.pet.evaluate(() => ({
    changes: JSON.parse(sessionStorage.getItem('test.changes') ?? '[]') as number[],
    reloads: JSON.parse(sessionStorage.getItem('test.reloads') ?? '[]') as number[],
  }));

describe('reloads', () => {
  it('three quick pair changes give one reload, 1.5 s after the last', async () => {
    const desk = await openDesk(undefined, RELOAD_TIMES);
    try {
      expect(desk.loads).toBe(1);
      for (let i = 0; i < 3; i++) {
        await desk.editor.evaluate((n) => localStorage.setItem('nibbo.pair', JSON.stringify({ n })), i);
        await desk.editor.waitForTimeout(250);
      }
      await expect.poll(() => desk.loads).toBe(2);
      const t = await reloadTimes(desk);
      expect(t.changes).toHaveLength(3);
      expect(t.reloads).toHaveLength(1);
      // Timers may round a millisecond or two early.
      expect(t.reloads[0]! - t.changes[2]!).toBeGreaterThan(1500 - 20);
      await desk.pet.waitForTimeout(2000);
      expect(desk.loads).toBe(2);
    } finally {
      await desk.handle.close();
    }
  });

  it('a command reloads at once', async () => {
    const desk = await openDesk(undefined, RELOAD_TIMES);
    try {
      await desk.editor.evaluate(() => localStorage.setItem('nibbo.cmd', 'gift-open:' + Date.now()));
      await expect.poll(() => desk.loads).toBe(2);
      const t = await reloadTimes(desk);
      expect(t.changes).toHaveLength(1);
      // Well inside the pause a pair change waits.
      expect(t.reloads[0]! - t.changes[0]!).toBeLessThan(1000);
    } finally {
      await desk.handle.close();
    }
  });
});

describe('full screen', () => {
  it('parks the window while a full-screen program runs and stops drawing, then comes back', async () => {
    let full = false;
    const desk = await openDesk(() => ({ audio: 0, full, fg: null, perch: null, mic: false }));
    try {
      const moves = () => desk.calls.filter((c) => c.cmd === 'window.set_position').map((c) => c.args);
      await expect.poll(() => desk.calls.filter((c) => c.cmd === 'sense').length).toBeGreaterThan(0);
      const home = moves().at(-1);
      full = true;
      await expect.poll(() => moves().at(-1)).toEqual({ x: -30000, y: -30000 });
      const steps = await desk.pet.evaluate(() => globalThis.__pomuDesk!.steps);
      await desk.pet.waitForTimeout(800);
      expect(await desk.pet.evaluate(() => globalThis.__pomuDesk!.steps)).toBeLessThanOrEqual(steps + 1);
      full = false;
      // A parked window looks once a second.
      await expect.poll(() => moves().at(-1)).toEqual(home);
      await expect.poll(() => desk.pet.evaluate(() => globalThis.__pomuDesk!.steps)).toBeGreaterThan(steps + 1);
    } finally {
      await desk.handle.close();
    }
  });
});

describe('standalone', () => {
  it('runs without a host: the page is the desk', async () => {
    const handle = await openPage('/index.html', { bridge: false, viewport: { width: 640, height: 400 } });
    const page = handle.page;
    try {
      await page.waitForFunction(() => {
        const c = document.getElementById('c') as HTMLCanvasElement | null;
        return !!c && c.width > 0;
      });
      const r = await page.evaluate(() => document.getElementById('c')!.getBoundingClientRect().toJSON());
      expect(r.left + r.width / 2).toBeCloseTo(320, 0);
      expect(r.bottom).toBeCloseTo(400, 0);
      await handle.screenshot('desk-standalone');
    } finally {
      await handle.close();
    }
  });
});
