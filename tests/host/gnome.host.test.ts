// The pet on a GNOME Wayland desktop: the real program as an X11 client of a
// headless mutter through XWayland, beside a native Wayland window, with the
// pointer moved by mutter itself as a person's mouse would move it. Clicks on
// the clear parts of the pet window over a Wayland window are lost there (the
// README's table says so); over X11 windows XWayland routes them itself.
import { beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import type { GnomeDesktop, WaylandWindow } from './gnomeDesktop';
import { onThePet } from './host';
import { useTestDesktop } from './testDesktop';

const STRUT = 40;
const { desktop, host, shot } = useTestDesktop({ kind: 'gnome', strut: STRUT, host: true });
const desk = desktop as GnomeDesktop;
let wayland: WaylandWindow;
let xid = 0;

const page = <T>(body: string) => host.evaluate<T>('main', `const d = globalThis.__pomuDesk; const p = d.placement; ${body}`);

beforeAll(async () => {
  xid = (await host.window('main'))!.xid!;
  await waitFor('a few frames', async () => (await page<number>('return d.renders;')) > 2, 20_000);
  // An ordinary Wayland window over most of the screen, the pet's floor included.
  wayland = await desk.openWaylandWindow(1200, 740);
  // Nothing the pet starts on its own may move it while the pointer aims at it.
  await page('d.behaviour.life.stop(); d.behaviour.state.walk = 0; d.layout.summon(120); return 0;');
  await waitFor('the full pet', () => page<boolean>("return document.documentElement.dataset.desk === 'full';"), 10_000);
});

describe('the pet on GNOME Wayland through XWayland', () => {
  it('stands on the work-area floor above the dock and walks: its window moves', async () => {
    const g = desk.geometry(xid);
    expect(g.y + g.height).toBe(desk.height - STRUT);
    const x0 = g.x;
    await page('for (let i = 0; i < 40; i++) { p.walk(4); await new Promise((r) => setTimeout(r, 16)); } return 0;');
    await waitFor('the window moved', () => desk.geometry(xid).x > x0 + 40, 10_000);
    expect(desk.geometry(xid).y).toBe(g.y);
  });

  it('stays above an X11 window, whose clicks on the clear parts of the pet window reach it', async () => {
    const g = desk.geometry(xid);
    // Opened last, the X11 window is the active one; the pet stays above it.
    const { client } = await desk.openWindow('pomu-below', g.x, g.y - 40, 400, 200);
    const at = { x: g.x + g.width - 12, y: g.y + 12 };
    await desk.pointer.move(at.x, at.y);
    await waitFor('the page to see the pointer off the pet', () => page<boolean>(`return p.abs.x === ${at.x} && p.abs.y === ${at.y} && !p.over && p.pointer.ignoring === true;`), 10_000);
    await desk.pointer.click();
    await waitFor('the click on the X11 window', () => client.out.includes(`press ${at.x} ${at.y}`), 10_000);
    // On the pet's body the pet window is the one on top.
    const pet = await onThePet(host);
    await desk.pointer.move(pet.x, pet.y);
    await waitFor('the window to take the pointer on the pet', () => page<boolean>('return p.over && p.pointer.ignoring === false;'), 10_000);
    shot('gnome-host-above-x11');
    client.child.kill();
  });

  it('sees the pointer come onto the pet over the Wayland window and takes the click there', async () => {
    const at = await onThePet(host);
    await desk.pointer.move(at.x, at.y);
    // Mutter hands the pointer to the pet's window (it is on top there), so XWayland knows where it is.
    await waitFor('the window to take the pointer on the pet', () => page<boolean>('return p.over && p.pointer.ignoring === false;'), 10_000);
    const before = wayland.presses().length;
    await desk.pointer.click();
    // A poke: the pet gives the owner its attention.
    await waitFor('the poke', async () => (await page<number>('return d.behaviour.state.directT;')) > 0, 10_000);
    expect(wayland.presses().length).toBe(before);
    shot('gnome-host-poked');
  });

  it('follows the pointer over an X11 window; over the Wayland window away from the pet it keeps the last place it saw', async () => {
    const { client } = await desk.openWindow('pomu-x11', 60, 60, 400, 300);
    await desk.pointer.move(200, 200);
    await waitFor('the pointer over the X11 window', () => page<boolean>('return p.abs.x === 200 && p.abs.y === 200;'), 10_000);
    // XWayland is not told where the pointer goes over a Wayland window: the
    // position stays the last one known, never a made-up one.
    await desk.pointer.move(900, 150);
    await new Promise((r) => setTimeout(r, 500));
    expect(await page<{ x: number; y: number }>('return p.abs;')).toEqual({ x: 200, y: 200 });
    client.child.kill();
  });
});
