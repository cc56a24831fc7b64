import { describe, expect, it } from 'vitest';
import type { HostPlacement } from './hostPlacement';
import { flush, monitor, setup, type FakeWindow } from './testing/hostWindow';

describe('first placement', () => {
  const fhd = monitor(0, 0, 1920, 1080, 1);
  // Each case: monitors, options, expected window position and shift.
  it.each([
    ['bottom taskbar, left corner', [fhd], {}, [0, 1032 - 308], -68],
    ['bottom taskbar, right corner', [fhd], { corner: 'right' as const }, [1620, 1032 - 308], 68],
    ['side strut on the left', [monitor(0, 0, 1920, 1080, 1, { x: 100, y: 0, width: 1820, height: 1080 })], {}, [100, 1080 - 308], -68],
    ['no work area reported', [monitor(0, 0, 1920, 1080, 1, null)], {}, [0, 1080 - 48 - 308], -68],
    ['scale factor 2', [monitor(0, 0, 3840, 2160, 2)], { scale: 2 }, [0, 2064 - 616], -68],
    ['scale factor 1.5, right corner', [monitor(0, 0, 2880, 1620, 1.5)], { scale: 1.5, corner: 'right' as const }, [2880 - 450, 1548 - 462], 68],
    [
      'two monitors, window on the primary',
      [fhd, monitor(1920, 0, 2560, 1440, 1.5)],
      { corner: 'right' as const },
      [1620, 1032 - 308],
      68,
    ],
  ])('%s', async (_name, monitors, opts, pos, shift) => {
    const { fake, p } = setup(monitors, opts);
    await p.start();
    expect(fake.last).toEqual(pos);
    expect(p.shift).toBeCloseTo(shift, 5);
    // The window becomes viewable only once it stands where it belongs.
    expect(fake.calls.indexOf('show')).toBeGreaterThan(fake.calls.lastIndexOf('setPosition'));
    expect(fake.sizes[0]).toEqual([300, 308]);
    // Shown click-through: nothing catches a click before the pet is drawn.
    expect(fake.ignore).toEqual([true]);
  });

  it('falls back to the monitor the host reports when neither window nor cursor is on one', async () => {
    const far = monitor(-2560, -200, 2560, 1440, 1);
    const { fake, p } = setup([far]);
    fake.reported = far;
    await p.start();
    expect(fake.last).toEqual([-2560, -200 + 1392 - 308]);
  });
});

describe('walking range', () => {
  it('lets the pet hang over the edge while the window stays inside the work area', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    expect(p.walk(-5000)).toBe(false);
    expect(fake.last).toEqual([0, 724]);
    expect(p.shift).toBeLessThan(0);
    const w = p.where();
    // The pet's centre is 0.37 × pet width from the work-area edge.
    expect(w.x).toBeCloseTo(0.37 * 168, 0);
    expect(w.x).toBe(w.lo);
    expect(p.walk(10000)).toBe(false);
    expect(fake.last).toEqual([1620, 724]);
    expect(p.where().x).toBeCloseTo(1920 - 0.37 * 168, 0);
    expect(p.walk(-10)).toBe(true);
  });

  it('widens the range by `beyond` on both sides', async () => {
    const { p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.walk(-5000, 40);
    expect(p.where().x).toBeCloseTo(0.37 * 168 - 40, 0);
  });
});

describe('drag, throw and drop', () => {
  const DT = 1 / 60;
  const a = monitor(0, 0, 1920, 1080, 1);
  const b = monitor(1920, 0, 1920, 1080, 1);
  // A window the pet can stand on: top at 600, wide enough, well below the screen top.
  const win = (over: Partial<{ id: number; l: number; t: number; r: number; b: number; max: boolean }> = {}) => ({
    id: 7, l: 400, t: 600, r: 1400, b: 1000, max: false, ...over,
  });

  /** Picks the pet up at its centre, drags it to (x, y) over a few frames, and lets go. */
  async function throwFrom(p: HostPlacement, fake: FakeWindow, to: { x: number; y: number }, steps = 6) {
    const c = { x: p.x + p.window.winW / 2, y: p.y + p.window.winH - p.window.petH / 2 };
    fake.cursor = c;
    p.tick(DT, 60);
    await flush();
    p.grab();
    for (let i = 1; i <= steps; i++) {
      fake.cursor = { x: c.x + ((to.x - c.x) * i) / steps, y: c.y + ((to.y - c.y) * i) / steps };
      p.tick(DT, 60);
      await flush();
    }
    p.tick(DT, 60);
    p.release(false);
  }

  async function fall(p: HostPlacement, maxFrames = 600) {
    const lands: Array<[number, boolean]> = [];
    p.onLand = (speed, perched) => lands.push([speed, perched]);
    const xs: number[] = [];
    for (let i = 0; i < maxFrames && p.falling; i++) {
      p.tick(DT, 0);
      xs.push(p.x);
      await flush();
    }
    return { lands, xs };
  }

  it('puts the pet back where it stood after a tap', async () => {
    const { fake, p } = setup([a]);
    await p.start();
    p.dock(900);
    const before = [p.x, p.y];
    fake.cursor = { x: 900, y: 900 };
    p.tick(DT, 60);
    await flush();
    p.grab();
    fake.cursor = { x: 903, y: 899 };
    p.tick(DT, 60);
    await flush();
    p.tick(DT, 60);
    p.release(true);
    expect([p.x, p.y, p.falling, p.held]).toEqual([...before, false, false]);
  });

  it('bounces off the outer edge of the leftmost monitor at half speed', async () => {
    const { fake, p } = setup([a, b]);
    await p.start();
    p.dock(400);
    await throwFrom(p, fake, { x: 100, y: 500 });
    const vx = p.vx;
    expect(vx).toBeLessThan(-600);
    p.onLand = null;
    let bounced = 0;
    for (let i = 0; i < 120 && p.falling; i++) {
      const before = p.vx;
      p.tick(DT, 0);
      if (p.falling && Math.sign(p.vx) !== Math.sign(before)) {
        bounced++;
        expect(p.vx).toBeCloseTo(-before * 0.5, 5);
        expect(p.x).toBe(p.monitors.bounds.l - p.window.edgeMargin);
      }
    }
    expect(bounced).toBe(1);
  });

  it('flies on across an edge shared with another monitor and lands on that floor', async () => {
    const small = monitor(1920, 0, 1280, 800, 1);
    const { fake, p } = setup([a, small]);
    await p.start();
    p.dock(1700);
    await throwFrom(p, fake, { x: 1900, y: 700 });
    expect(p.vx).toBeGreaterThan(1000);
    const { lands } = await fall(p);
    expect(lands).toHaveLength(1);
    expect(p.x + p.window.winW / 2).toBeGreaterThan(1920);
    expect(p.y).toBe(800 - 48 - 308);
    expect(p.monitors.bounds.ml).toBe(1920);
  });

  it('lands on the top edge of the window in front and stands there', async () => {
    const { fake, p } = setup([a], { windows: true });
    await p.start();
    p.sense = { ...p.sense, fg: win() };
    p.dock(900);
    await throwFrom(p, fake, { x: 900, y: 300 }, 3);
    const { lands } = await fall(p);
    expect(lands).toHaveLength(1);
    expect(lands[0]![1]).toBe(true);
    expect(p.perched).toBe(true);
    expect(p.y + p.window.winH).toBe(600 + p.window.sink);
    expect(fake.last![1]).toBe(600 + p.window.sink - p.window.winH);
    // It walks only along that window's top.
    const w = p.where();
    expect(w.lo).toBeCloseTo(400 + 0.37 * p.window.petW, 0);
    expect(w.hi).toBeCloseTo(1400 - 0.37 * p.window.petW, 0);
  });

  it.each([
    ['a maximised window', win({ max: true })],
    ['a window whose top is within half a pet height of the screen top', win({ t: 80 })],
    ['a window the pet would land on too close to the floor', win({ t: 1032 - 40 })],
  ])('falls through %s to the floor', async (_name, fg) => {
    const { fake, p } = setup([a], { windows: true });
    await p.start();
    p.sense = { ...p.sense, fg };
    p.dock(900);
    await throwFrom(p, fake, { x: 900, y: 30 }, 3);
    const { lands } = await fall(p);
    expect(lands).toEqual([[expect.any(Number), false]]);
    expect(p.y).toBe(1032 - 308);
  });

  it.each([
    ['its window moved', (w: ReturnType<typeof win>) => ({ fg: { ...w, t: w.t - 40 }, perch: { ...w, t: w.t - 40 } })],
    ['its window closed', () => ({ fg: null, perch: null })],
    ['its window slid out from under it', (w: ReturnType<typeof win>) => ({ fg: { ...w, l: w.l + 900, r: w.r + 900 }, perch: { ...w, l: w.l + 900, r: w.r + 900 } })],
    ['another window covers its feet', (w: ReturnType<typeof win>) => ({ fg: { id: 9, l: 300, t: 500, r: 1500, b: 900, max: false }, perch: w })],
  ])('slips and falls when %s', async (_name, next) => {
    const { fake, p } = setup([a], { windows: true });
    await p.start();
    p.sense = { ...p.sense, fg: win() };
    p.dock(900);
    await throwFrom(p, fake, { x: 900, y: 300 }, 3);
    await fall(p);
    expect(p.perched).toBe(true);
    let slipped = 0;
    p.onSlip = () => slipped++;
    // Unchanged: it stays.
    p.checkPerch({ audio: 0, full: false, mic: false, fg: win(), perch: win() });
    expect(p.perched).toBe(true);
    const reading = { audio: 0, full: false, mic: false, ...next(win()) };
    p.sense = reading;
    p.checkPerch(reading);
    expect([slipped, p.perched, p.falling]).toEqual([1, false, true]);
    const { lands } = await fall(p);
    expect(lands).toEqual([[expect.any(Number), false]]);
  });
});
