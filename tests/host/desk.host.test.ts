// The pet window on the real program under Xvfb with a window manager, a
// compositor and a dock strut along the bottom of the screen.
import { isDeepStrictEqual } from 'node:util';
import { beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { useTestDesktop } from './testDesktop';

const STRUT = 60;

const { desktop: desk, host, shot } = useTestDesktop({ width: 1280, height: 800, strut: STRUT, underneath: true, host: true });
let xid = 0;

beforeAll(async () => {
  const windows = await host.windows();
  xid = windows.find((w) => w.label === 'main')?.xid ?? 0;
});

// Work area 1280 × 740; the default pet (size 0.6) has a 300 × 308 window and
// starts at its left home corner with the window against the work-area edge.
const EXPECTED = { x: 0, y: 800 - STRUT - 308, width: 300, height: 308 };

describe('pet window on the desktop', () => {
  it('is viewable where the page put it, standing on the work-area floor', async () => {
    expect(xid).toBeGreaterThan(0);
    // The window manager may still be applying the first move when the map is reported.
    await waitFor('the window on the floor', () => isDeepStrictEqual(desk.geometry(xid), { ...EXPECTED, viewable: true }), 10_000).catch(() => {});
    const g = desk.geometry(xid);
    expect(g).toEqual({ ...EXPECTED, viewable: true });
    const sent = await host.evaluate<{ x: number; y: number; shift: number }>(
      'main',
      'const p = globalThis.__pomuDesk.placement; return { x: p.x, y: p.y, shift: p.shift };',
    );
    expect(sent.y).toBe(EXPECTED.y);
    expect(sent.shift).toBeLessThan(0);
  });

  it('was mapped only after its first placement', () => {
    const err = host.stderr();
    // The host prints when the page asks to show the window and when it is mapped.
    const show = err.indexOf('pomu-test: call window.show');
    const mapped = err.indexOf('pomu-test: mapped main');
    expect(show).toBeGreaterThanOrEqual(0);
    expect(mapped).toBeGreaterThan(show);
  });

  it('shows the pet with its feet on the floor above the dock', async () => {
    await waitFor('a few frames', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk.renders;')) > 2, 10_000);
    // Full size whatever window is in front (a window manager may have put the one underneath there).
    await host.evaluate('main', 'globalThis.__pomuDesk.layout.summon(30); return 0;');
    await waitFor('the full pet', () => host.evaluate<boolean>('main', "return document.documentElement.dataset.desk === 'full';"), 10_000);
    await new Promise((r) => setTimeout(r, 500));
    const png = shot('desk-host');
    await host.evaluate('main', 'globalThis.__pomuDesk.layout.release(); return 0;');
    // Rows of the window with pixels that are neither the window underneath nor the dock.
    const { execFileSync } = await import('node:child_process');
    const txt = execFileSync(
      'convert',
      [png, '-crop', `300x${EXPECTED.height + 10}+0+${EXPECTED.y}`, '+repage', '-fuzz', '6%', '-fill', 'black', '-opaque', '#d8d2c4', '-fill', 'black', '-opaque', '#3a5a8c', '-threshold', '1%', '-format', '%@', 'info:'],
      { encoding: 'utf8' },
    );
    // Trim box of what is left: WxH+X+Y within the crop.
    const m = /(\d+)x(\d+)\+(\d+)\+(\d+)/.exec(txt)!;
    const bottom = Number(m[4]) + Number(m[2]);
    // The pet's lowest pixels (feet and shadow) sit just above the floor line.
    expect(bottom).toBeLessThanOrEqual(EXPECTED.height);
    expect(bottom).toBeGreaterThan(EXPECTED.height - 24);
    expect(Number(m[2])).toBeGreaterThan(100);
  });

  it('lets clicks on transparent parts reach the window underneath', async () => {
    // Hold the pet still so the window stays put, then aim at the window's
    // empty top right corner wherever the pet's walks have left it.
    await host.evaluate('main', 'const b = globalThis.__pomuDesk.behaviour; b.life.stop(); b.state.walk = 0; return 0;');
    const g = desk.geometry(xid);
    const px = g.x + 280;
    const py = g.y + 20;
    const before = desk.underneath!.out.split('press').length;
    desk.xdotool('mousemove', String(px), String(py));
    await waitFor(
      'the page to see the cursor off the pet',
      () => host.evaluate<boolean>('main', `const p = globalThis.__pomuDesk.placement; return p.abs.x === ${px} && p.abs.y === ${py} && !p.over && p.pointer.ignoring === true;`),
      10_000,
    );
    await new Promise((r) => setTimeout(r, 300));
    desk.xdotool('click', '1');
    await waitFor('the click underneath', () => desk.underneath!.out.split('press').length > before, 10_000);
    expect(desk.underneath!.out).toContain(`press ${px} ${py}`);
  });

  it('keeps clicks on the pet itself, shrunk into its corner while the window underneath covers the desk', async () => {
    // The window underneath was clicked last, so it is the one in front, and
    // it covers both corners: the pet sits small in its corner, lifted.
    const small = await waitFor(
      'the small pet',
      () =>
        host.evaluate<{ x: number; scale: number; shift: number; lift: number } | null>(
          'main',
          `const d = globalThis.__pomuDesk;
           if (d.layout.kind !== 'small' || document.documentElement.dataset.desk !== 'small') return null;
           return { x: d.placement.where().x, ...d.layout.view };`,
        ),
      10_000,
    );
    expect(small.scale).toBeLessThan(1);
    // The point 80 px above the full pet's feet, on the shrunk pet.
    const x = Math.round(small.x + small.shift);
    const y = Math.round(EXPECTED.y + EXPECTED.height - small.lift - 80 * small.scale);
    const before = desk.underneath!.out.split('press').length;
    desk.xdotool('mousemove', String(x), String(y));
    // Noticed, and the window takes the cursor there.
    await waitFor('the pet to notice the cursor', async () => await host.evaluate<boolean>('main', 'const p = globalThis.__pomuDesk.placement; return p.over && p.pointer.ignoring === false;'), 10_000);
    await new Promise((r) => setTimeout(r, 200));
    desk.xdotool('click', '1');
    // The tap brings it out full size.
    await waitFor('the full pet', async () => (await host.evaluate<string>('main', 'return globalThis.__pomuDesk.layout.kind;')) === 'full', 10_000).catch(() => {});
    await new Promise((r) => setTimeout(r, 500));
    expect(desk.underneath!.out.split('press').length).toBe(before);
    expect(await host.evaluate<string>('main', 'return globalThis.__pomuDesk.layout.kind;')).toBe('full');
  });

  it('walks smoothly: every step moves the window by a few pixels at most', async () => {
    // Summoned, as a tap on the small pet does, it is out of its corner and free to walk.
    const xs = await host.evaluate<number[]>('main', `
      const P = globalThis.__pomuDesk.placement;
      globalThis.__pomuDesk.layout.summon(30);
      const seen = [];
      for (let i = 0; i < 60; i++) {
        P.walk(3);
        await new Promise((r) => setTimeout(r, 16));
        seen.push(P.x);
      }
      return seen;`);
    const g = desk.geometry(xid);
    expect(g.y).toBe(EXPECTED.y);
    for (let i = 1; i < xs.length; i++) expect(Math.abs(xs[i]! - xs[i - 1]!)).toBeLessThanOrEqual(3);
    expect(g.x).toBeGreaterThan(EXPECTED.x);
    // Once the summon ends it goes back into its covered corner, small again.
    await host.evaluate('main', 'globalThis.__pomuDesk.layout.release(); return 0;');
    await waitFor('the pet back in its corner', () => desk.geometry(xid).x === EXPECTED.x, 10_000);
    await waitFor('the small pet', () => host.evaluate<boolean>('main', "return globalThis.__pomuDesk.layout.kind === 'small';"), 10_000);
  });

  it('parks off screen for a full-screen program and comes back to the same spot', async () => {
    const home = desk.geometry(xid);
    // What sense answers with a full-screen program in front do: the real
    // desktop has none, so its answers are marked full while this test runs
    // (else the next answer would bring the window straight back).
    const parked = await host.evaluate<number>(
      'main',
      `const p = globalThis.__pomuDesk.placement;
       const invoke = p.options.invoke;
       globalThis.__full = true;
       globalThis.__senseInvoke = invoke;
       p.options.invoke = (cmd, args) =>
         cmd === 'sense' ? invoke(cmd, args).then((r) => ({ ...r, full: globalThis.__full })) : invoke(cmd, args);
       p.shouldHide(true);
       return p.hidden ? 1 : 0;`,
    );
    expect(parked).toBe(1);
    // The page asks for (−30000, −30000); a window manager may keep a corner
    // of the window on screen (mutter keeps more than a sliver), but what
    // stays on screen is out of sight and lets clicks through.
    await waitFor('the window parked', () => desk.outOfSight(xid), 10_000);
    const g = desk.geometry(xid);
    if (g.x + g.width > 0 && g.y + g.height > 0) {
      const before = desk.underneath!.out.split('press').length;
      desk.xdotool('mousemove', String(Math.min(g.x + g.width, desk.width) - 2), String(Math.min(g.y + g.height, desk.height - desk.strut) - 2));
      await new Promise((r) => setTimeout(r, 300));
      desk.xdotool('click', '1');
      await waitFor('the click through the parked window', () => desk.underneath!.out.split('press').length > before, 10_000);
    }
    await host.evaluate(
      'main',
      `const p = globalThis.__pomuDesk.placement;
       globalThis.__full = false;
       p.options.invoke = globalThis.__senseInvoke;
       p.shouldHide(false);
       return 0;`,
    );
    await waitFor('the window back', () => desk.geometry(xid).x === home.x, 10_000);
    expect(await desk.outOfSight(xid)).toBe(false);
    expect(desk.geometry(xid).y).toBe(home.y);
    // The frame loop runs again.
    const r0 = await host.evaluate<number>('main', 'return globalThis.__pomuDesk.steps;');
    await waitFor('frames again', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk.steps;')) > r0, 10_000);
  });

  it('rebuilds the pet live when the editor changes its look, and walks home to a new corner', async () => {
    const before = await host.evaluate<number>('main', 'return globalThis.__pomuDesk.rebuilds;');
    await host.openEditor(null);
    await waitFor(
      'the editor window',
      async () => {
        const ws = await host.windows();
        return ws.some((w) => w.label === 'editor' && w.viewable);
      },
      20_000,
    );
    await waitFor(
      'the editor page',
      async () =>
        (await host.evaluate<string>('editor', 'return location.href + " " + document.readyState;').catch(() => '')) ===
        'nibbo://app/editor.html complete',
      20_000,
    );
    await host.evaluate(
      'editor',
      `localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, colors: { body: '#ffc8a8', accent: '#58b368' }, desk: { corner: 'right' } })); return 0;`,
    );
    await waitFor('the rebuild', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk.rebuilds;')) > before, 10_000);
    expect(await host.evaluate<string>('main', `return document.documentElement.style.getPropertyValue('--pet');`)).toBe('#58b368');
    // The right home corner: the window against the right edge of the work area.
    await waitFor('the pet at its right corner', () => desk.geometry(xid).x === desk.width - EXPECTED.width, 10_000);
    await host.evaluate('editor', 'window.close(); return 0;').catch(() => undefined);
    await new Promise((r) => setTimeout(r, 600));
    shot('desk-host-rebuilt');
    expect(desk.geometry(xid).y).toBe(EXPECTED.y);
  });
});

describe('pet window at scale factor 2', () => {
  const { desktop: d2, host: h2 } = useTestDesktop({ width: 1280, height: 800, strut: STRUT, host: { env: () => ({ GDK_SCALE: '2' }) } });

  it('takes logical sizes and physical positions: a 600 × 616 window on the floor', async () => {
    await h2.mapped();
    const windows = await h2.windows();
    const id = windows.find((w) => w.label === 'main')?.xid ?? 0;
    const want = { x: 0, y: 800 - STRUT - 616, width: 600, height: 616, viewable: true };
    // The window manager may still be applying the first move when the map is
    // reported; the window must settle where the page put it.
    await waitFor('the window on the floor', () => isDeepStrictEqual(d2.geometry(id), want), 10_000).catch(() => {});
    expect(d2.geometry(id)).toEqual(want);
    // The pet's centre, in logical px, 0.37 of its width from the edge plus the 20 px home inset.
    const w = await h2.evaluate<{ x: number }>('main', 'return globalThis.__pomuDesk.placement.where();');
    expect(w.x).toBeCloseTo(0.37 * 168 + 20, 0);
  });
});
