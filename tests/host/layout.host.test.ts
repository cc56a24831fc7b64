// Where the pet keeps itself on the real desktop: the corner portal on a
// free desk, the other corner when a window covers its own, small, hidden
// or full size when both are covered, and out of the way of a lingering
// cursor and of a text caret near its corner.
import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { type Host, petAtEase, startHost } from './host';
import { useTestDesktop } from './testDesktop';
import { startTypingBus, type TypingBus } from './typing';

// Work area 1280 × 760. At the default size 0.6 the window is 300 × 308, a
// corner zone 245 px wide and 272.6 px high: a window whose bottom is below
// y 487 covers the corners it reaches into.
const STRUT = 40;
const RIGHT_X = 1280 - 300;

// The host reads carets from the typing bus, so this file starts its own once the bus is up.
const { desktop: desk, shot } = useTestDesktop({ width: 1280, height: 800, strut: STRUT });
let bus: TypingBus;
let host: Host;
let xid = 0;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Layout {
  kind: string;
  side: string;
  desk: string;
  corner: string;
  x: number;
  pocket: boolean;
  tucked: boolean;
  label: string;
  portal: string;
  canvasVisible: string;
  /** The canvas label of a full-size pet: the simplified tier says so. */
  fullLabel: string;
}

const layout = () =>
  host.evaluate<Layout>(
    'main',
    `const d = globalThis.__pomuDesk;
     const r = document.documentElement.dataset;
     const c = document.getElementById('c');
     return { kind: d.layout.kind, side: d.layout.side, desk: r.desk, corner: r.corner, x: d.placement.where().x,
       pocket: d.behaviour.state.pocket, tucked: d.behaviour.state.tucked, label: c.getAttribute('aria-label'),
       portal: d.layout.portal.phase, canvasVisible: getComputedStyle(c).visibility,
       fullLabel: d.renderer.simplified ? 'Pomu in simplified graphics mode' : 'Tap your pet' };`,
  );

/** The editor's desk settings, as it would store them. */
const setDesk = (desk: Record<string, unknown>) =>
  host.evaluate(
    'main',
    `localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, desk: ${JSON.stringify(desk)} }));
     globalThis.__pomuDesk.checkConfig();
     return 0;`,
  );

/** The portal plays only for a pet at ease: its introduction over, nothing on show, idle. */
beforeAll(async () => {
  bus = await startTypingBus(desk);
  host = await startHost(desk, undefined, undefined, bus.env);
  await host.mapped();
  xid = (await host.windows()).find((w) => w.label === 'main')?.xid ?? 0;
  await waitFor('a few frames', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk.renders;')) > 2, 15_000);
  // The portal's phases as the page lives them, timed by the steps' own dt.
  await host.evaluate(
    'main',
    `const d = globalThis.__pomuDesk;
     const b = d.behaviour;
     b.life.stop();
     globalThis.__phases = [];
     globalThis.__portalsShown = 0;
     const tick = b.hooks.deskLayout;
     let last = 'none';
     let t = 0;
     b.hooks.deskLayout = (bb, dt, time) => {
       tick(bb, dt, time);
       t += dt;
       const p = d.layout.portal.phase;
       if (p !== last) globalThis.__phases.push([p, t]);
       last = p;
       // Most portals on show at once: the page's own note, which a slow probe from here cannot miss.
       const shown = document.querySelectorAll('.corner-portal:not([hidden])').length;
       if (shown > globalThis.__portalsShown) globalThis.__portalsShown = shown;
     };
     return 0;`,
  );
}, 60_000);

afterAll(async () => {
  await host?.stop();
  bus?.stop();
});

describe('the desk layout on the desktop', () => {
  it('stands full size in its corner on a free desk, and goes through the portal to a new corner', async () => {
    const first = await layout();
    expect(first).toMatchObject({ kind: 'full', side: 'left', desk: 'full', corner: 'left', pocket: false, tucked: false, label: first.fullLabel });
    expect(desk.geometry(xid).x).toBe(0);

    await petAtEase(host);
    await setDesk({ corner: 'right' });
    await waitFor('the portal', () => host.evaluate<boolean>('main', 'return globalThis.__phases.length > 0;'), 10_000);
    await waitFor('the portal gone', async () => (await layout()).portal === 'none', 10_000);
    expect(await host.evaluate<number>('main', 'return globalThis.__portalsShown;')).toBe(2);
    expect(await host.evaluate<number>('main', 'return document.querySelectorAll(".corner-portal:not([hidden])").length;')).toBe(0);
    expect(await host.evaluate<string>('main', 'return document.getElementById("c").style.clipPath;')).toBe('');

    // Leaving 0.31 s and arriving 0.86 s of step time, to within a step.
    const phases = await host.evaluate<Array<[string, number]>>('main', 'return globalThis.__phases;');
    expect(phases.map((p) => p[0])).toEqual(['leaving', 'arriving', 'none']);
    const leaving = phases[1]![1] - phases[0]![1];
    const arriving = phases[2]![1] - phases[1]![1];
    expect(leaving).toBeGreaterThanOrEqual(0.31 - 1e-6);
    expect(leaving).toBeLessThan(0.31 + 0.1);
    expect(arriving).toBeGreaterThanOrEqual(0.86 - 1e-6);
    expect(arriving).toBeLessThan(0.86 + 0.1);
    expect(desk.geometry(xid).x).toBe(RIGHT_X);
    expect(await layout()).toMatchObject({ side: 'right', corner: 'right', kind: 'full' });
  });

  it('takes the other corner when a window covers its own', async () => {
    await desk.openWindow('work', 600, 300, 680, 420);
    await waitFor('the pet in the left corner', async () => (await layout()).corner === 'left' && desk.geometry(xid).x === 0, 8000);
    expect(await layout()).toMatchObject({ kind: 'full', side: 'left', desk: 'full' });
  });

  it('keeps its side and shrinks, hides or stays full as the owner chose when both corners are covered', async () => {
    const work = Number((await desk.x('xdotool', 'search', '--name', '^work$')).trim().split('\n')[0]);
    desk.xdotool('windowmove', '--sync', String(work), '0', '300');
    desk.xdotool('windowsize', '--sync', String(work), '1280', '420');
    await waitFor('the small pet', async () => (await layout()).desk === 'small', 8000);
    expect(await layout()).toMatchObject({ kind: 'small', side: 'left', corner: 'left', pocket: true, tucked: false, label: 'Bring your pet back' });
    expect(desk.geometry(xid).x).toBe(0);
    await sleep(600);
    shot('layout-small');

    await setDesk({ covered: 'hide' });
    await waitFor('the hidden pet', async () => (await layout()).desk === 'hide', 10_000);
    expect(await layout()).toMatchObject({ kind: 'hide', side: 'left', pocket: false, tucked: true, canvasVisible: 'hidden' });
    await sleep(400);
    shot('layout-hidden');

    await setDesk({ covered: 'full' });
    await waitFor('the full pet', async () => (await layout()).desk === 'full', 10_000);
    expect(await layout()).toMatchObject({ kind: 'full', side: 'left', tucked: false, canvasVisible: 'visible' });
    desk.xdotool('windowkill', String(work));
  });

  it('moves to the other corner when the cursor lingers near it', async () => {
    await setDesk({});
    // The covering window is gone: full size in the left corner.
    const at = await waitFor('the free desk', async () => {
      const l = await layout();
      return l.kind === 'full' && l.side === 'left' && l.portal === 'none' ? l : null;
    }, 10_000);
    // Beside the pet, not on it.
    desk.xdotool('mousemove', String(Math.round(at.x + 100)), String(800 - STRUT - 99 + 20));
    await waitFor('the pet on the right', async () => (await layout()).corner === 'right' && desk.geometry(xid).x === RIGHT_X, 15_000);
    expect(await host.evaluate<number>('main', 'return globalThis.__pomuDesk.behaviour.state.wayAt;')).toBeGreaterThan(0);
    desk.xdotool('mousemove', '640', '100');
  });

  it('moves away from a text caret near the bottom of its corner', async () => {
    // "Go to corner": home to the left corner again, which ends the linger's avoidance.
    await host.evaluate('main', 'globalThis.__pomuDesk.layout.home(); return 0;');
    await waitFor('the pet on the left', async () => (await layout()).corner === 'left' && desk.geometry(xid).x === 0, 8000);
    // A text field low in the left corner, its window too high to cover it.
    const { xid: entry } = await bus.openEntry('pomu-notes', 20, 380, 400, 60);
    await desk.x('xdotool', 'windowactivate', '--sync', String(entry));
    await waitFor('the notes in front', () => host.evaluate<boolean>('main', `return globalThis.__pomuDesk.placement.workspace().active?.id === ${entry};`), 8000);
    await sleep(1500);
    expect((await layout()).corner).toBe('left');
    const caret = await waitFor(
      'the caret',
      async () => {
        desk.xdotool('type', '--delay', '20', 'hi');
        return host.evaluate<[number, number] | null>('main', 'return globalThis.__pomuDesk.placement.workspace().active?.caret ?? null;');
      },
      15_000,
    );
    expect(caret[0]).toBeLessThan(245);
    await waitFor('the pet on the right', async () => (await layout()).corner === 'right' && desk.geometry(xid).x === RIGHT_X, 8000);
    expect(await layout()).toMatchObject({ kind: 'full', side: 'right' });
    shot('layout-caret');
    desk.xdotool('windowkill', String(entry));
  });

  it('draws the portal: a strip of it leaving and arriving, played slowly', async () => {
    // A free desk again, the cooldown over; the page's portal runs eight times slower for the pictures.
    await waitFor('no window in front', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.placement.workspace().active === null;'), 8000);
    // With no window in front it goes back to the left corner. That way back
    // is itself a passage: within its cooldown a move happens at once, without
    // a portal, and the cooldown counts the pet's own frame time, which the
    // slowed portal below would stretch.
    await waitFor('the pet back on the left', async () => (await layout()).corner === 'left' && desk.geometry(xid).x === 0, 15_000);
    await petAtEase(host, { portalCooled: true });
    await host.evaluate(
      'main',
      `const g = globalThis.__pomuDesk.layout.portal;
       const step = g.step.bind(g);
       g.step = (dt, ...rest) => step(dt / 8, ...rest);
       return 0;`,
    );
    await petAtEase(host);
    // To the right corner now.
    expect((await layout()).corner).toBe('left');
    await setDesk({ corner: 'right' });
    const frames: string[] = [];
    const steps = [['leaving', 0.15], ['leaving', 0.5], ['leaving', 0.85], ['arriving', 0.1], ['arriving', 0.3], ['arriving', 0.45], ['arriving', 0.65], ['arriving', 0.9]] as const;
    for (const [phase, p] of steps) {
      await waitFor(
        `${phase} at ${p}`,
        () => host.evaluate<boolean>('main', `const q = globalThis.__pomuDesk.layout.portal.pose(); return !!q && q.phase === '${phase}' && q.p >= ${p};`),
        8000,
      );
      // It leaves the left corner and arrives in the right one.
      const png = shot(`layout-portal-${phase}-${p}`);
      execFileSync('convert', [png, '-crop', `300x230+${phase === 'leaving' ? 0 : 980}+${800 - STRUT - 230}`, '+repage', png]);
      frames.push(png);
    }
    execFileSync('convert', [...frames, '+append', frames[0]!.replace(/[^/]*$/, 'layout-portal-strip.png')]);
    await waitFor('the pet on the right', async () => (await layout()).corner === 'right' && desk.geometry(xid).x === RIGHT_X, 10_000);
  });
});
