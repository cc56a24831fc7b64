import { describe, expect, it } from 'vitest';
import type { Monitor, WindowOps } from '../../shared';
import { footprint } from '../footprint';
import { HostPlacement, MONITOR_REFRESH_MS } from './hostPlacement';
import { pickMonitor } from './pickMonitor';

function monitor(
  x: number,
  y: number,
  width: number,
  height: number,
  scaleFactor: number,
  work?: { x: number; y: number; width: number; height: number } | null,
): Monitor {
  const wa = work === undefined ? { x, y, width, height: height - Math.round(48 * scaleFactor) } : work;
  return {
    name: null,
    position: { x, y },
    size: { width, height },
    scaleFactor,
    workArea: wa
      ? { position: { x: wa.x, y: wa.y }, size: { width: wa.width, height: wa.height } }
      : (null as unknown as Monitor['workArea']),
  };
}

/** A host window that records what the page asked of it. */
class FakeWindow {
  monitors: Monitor[];
  scale: number;
  calls: string[] = [];
  positions: [number, number][] = [];
  sizes: [number, number][] = [];
  ignore: boolean[] = [];
  cursor = { x: 0, y: 0 };
  shown = false;
  reported: Monitor | null = null;
  sizeInFlight = 0;
  overlapped = false;
  /** Operations that fail from now on. */
  failing = { position: false, scale: false };

  constructor(monitors: Monitor[], scale = monitors[0]?.scaleFactor ?? 1) {
    this.monitors = monitors;
    this.scale = scale;
  }

  ops(): WindowOps {
    const done = <T>(v: T) => Promise.resolve(v);
    return {
      availableMonitors: () => done(this.monitors),
      currentMonitor: () => done(this.reported),
      cursorPosition: () => done({ ...this.cursor }),
      scaleFactor: () => (this.failing.scale ? Promise.reject(new Error('gone')) : done(this.scale)),
      outerSize: () => done({ width: 0, height: 0 }),
      setSize: async (w, h) => {
        this.calls.push('setSize');
        if (this.sizeInFlight > 0) this.overlapped = true;
        this.sizeInFlight++;
        await new Promise((r) => setTimeout(r, 2));
        this.sizes.push([w, h]);
        this.sizeInFlight--;
      },
      setPosition: (x, y) => {
        if (this.failing.position) return Promise.reject(new Error('gone'));
        this.calls.push('setPosition');
        this.positions.push([x, y]);
        return done(undefined);
      },
      show: () => {
        this.calls.push('show');
        this.shown = true;
        return done(undefined);
      },
      hide: () => done(undefined),
      close: () => done(undefined),
      setFocus: () => done(undefined),
      setFocusable: () => done(undefined),
      setAlwaysOnTop: () => done(undefined),
      setFullscreen: () => done(undefined),
      setIgnoreCursorEvents: (v) => {
        this.ignore.push(v);
        return done(undefined);
      },
      setSkipTaskbar: () => done(undefined),
    };
  }

  get last(): [number, number] | undefined {
    return this.positions[this.positions.length - 1];
  }
}

const flush = () => new Promise((r) => setTimeout(r, 0));

function setup(
  monitors: Monitor[],
  opts: { size?: number; corner?: 'left' | 'right'; scale?: number; windows?: boolean } = {},
) {
  const fake = new FakeWindow(monitors, opts.scale);
  const clock = { t: 1_000_000, now() { return this.t; } };
  const p = new HostPlacement({
    win: fake.ops(),
    invoke: () => Promise.reject(new Error('no senses here')),
    clock,
    timers: { setTimeout: () => 0, clearTimeout: () => undefined },
    size: opts.size ?? 0.6,
    corner: opts.corner ?? 'left',
    senses: { music: false, calls: false, windows: opts.windows ?? false, fullscreen: false },
  });
  return { fake, p, clock };
}

describe('footprint', () => {
  it.each([
    // size, window w × h, canvas cw × ph
    [0.6, 300, 308, 168, 198],
    [1.6, 448, 638, 448, 528],
    [0.25, 300, 308, 70, 83],
    [1, 300, 440, 280, 330],
  ])('size %f gives a %i × %i window and a %i × %i canvas', (size, w, h, cw, ph) => {
    const fp = footprint(size);
    expect([fp.w, fp.h, fp.cw, fp.ph]).toEqual([w, h, cw, ph]);
  });

  it('makes room for a visitor on both sides', () => {
    const fp = footprint(0.6, 124);
    expect([fp.cw, fp.w]).toEqual([168 + 248, 300 + 248]);
  });
});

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

  it('sends a position only when it moved by a whole pixel', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.walk(600);
    const before = fake.positions.length;
    for (let i = 0; i < 10; i++) p.walk(0.3);
    // 3 px of walking in tenths of a pixel: at most three more moves.
    expect(fake.positions.length - before).toBeLessThanOrEqual(3);
    expect(fake.positions.length - before).toBeGreaterThanOrEqual(2);
  });

  it('widens the range by `beyond` on both sides', async () => {
    const { p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.walk(-5000, 40);
    expect(p.where().x).toBeCloseTo(0.37 * 168 - 40, 0);
  });
});

describe('monitor changes', () => {
  it('moves the pet onto a remaining monitor when its own is removed', async () => {
    const a = monitor(0, 0, 1920, 1080, 1);
    const b = monitor(1920, 0, 1920, 1080, 1, { x: 1980, y: 0, width: 1860, height: 1080 });
    const { fake, p } = setup([a, b]);
    await p.start();
    p.x = 2500;
    await p.monitors.choose();
    p.dock(2600);
    expect(fake.last![0]).toBeGreaterThan(1980);
    fake.monitors = [a];
    fake.reported = a;
    await p.monitors.follow();
    expect(fake.last).toEqual([1620, 724]);
  });

  it('lets a drag across monitors carry the window unclamped until it ends', async () => {
    const a = monitor(0, 0, 1920, 1080, 1);
    const b = monitor(1920, 0, 1920, 1080, 1);
    const { fake, p } = setup([a, b]);
    await p.start();
    p.dock(1800);
    fake.cursor = { x: 1800, y: 900 };
    p.tick(1, 60);
    await flush();
    p.grab();
    fake.cursor = { x: 1990, y: 900 };
    p.tick(1, 60);
    await flush();
    p.tick(1, 60);
    await flush();
    expect(fake.last).toEqual([1840, 724]);
    p.held = false;
    await p.position();
    expect(fake.last).toEqual([1620, 724]);
  });

  it('keeps the previous monitors when listing fails', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    fake.monitors = [];
    await p.monitors.follow();
    expect(p.monitors.bounds.floor).toBe(724);
  });

  it('picks the monitor under the window centre, else under the cursor', () => {
    const a = monitor(0, 0, 1920, 1080, 1);
    const b = monitor(1920, 0, 2560, 1440, 1.5);
    expect(pickMonitor([a, b], { x: 2000, y: 100 }, { x: 10, y: 10 })).toBe(b);
    expect(pickMonitor([a, b], { x: -50, y: 100 }, { x: 10, y: 10 })).toBe(a);
    expect(pickMonitor([a, b], { x: -50, y: 100 }, null)).toBeNull();
    // Right and bottom edges belong to the next monitor.
    expect(pickMonitor([a, b], { x: 1920, y: 0 }, null)).toBe(b);
  });
});

describe('resizing', () => {
  it('keeps the pet centred and on the floor, one resize at a time', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.dock(960);
    const centre = p.where().x;
    const a = p.resize(1.6);
    await flush(); // the first resize is with the host now
    const b = p.resize(1.2);
    const c = p.resize(1); // targets: only the latest waiting one is applied
    await Promise.all([a, b, c]);
    expect(fake.overlapped).toBe(false);
    expect(fake.sizes.slice(1)).toEqual([
      [448, 638],
      [300, 440],
    ]);
    expect(p.where().x).toBeCloseTo(centre, 5);
    expect(fake.last).toEqual([Math.round(centre - 150), 1032 - 440]);
  });

  it('asks for menu room and gives it back', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.dock(960);
    await p.menuSpace(1);
    // Extra height up to a 560 px window, extra width up to 304 px.
    expect(fake.sizes[1]).toEqual([604, 560]);
    // The window grows to the right of the pet; the pet itself stays put.
    expect(p.where().x).toBeCloseTo(960, 0);
    expect(p.shift).toBeCloseTo(-152, 5);
    await p.menuSpace(0);
    expect(fake.sizes[2]).toEqual([300, 308]);
    expect(p.shift).toBeCloseTo(0, 5);
  });
});

describe('full screen', () => {
  it('parks the window and brings it back', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.setSenses({ music: false, calls: false, windows: false, fullscreen: true });
    let visibility = 0;
    p.onVisibilityChange = () => visibility++;
    const home = fake.last;
    p.shouldHide(true);
    await flush();
    expect(p.hidden).toBe(true);
    expect(fake.last).toEqual([-30000, -30000]);
    // Whatever of it a window manager keeps on screen lets clicks through.
    expect(fake.ignore.at(-1)).toBe(true);
    p.shouldHide(false);
    await flush();
    expect(fake.last).toEqual(home);
    expect(visibility).toBe(2);
  });

  it('shows only the waiting button when something waits, the whole pet for 25 s after a click', async () => {
    const { fake, p, clock } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.setSenses({ music: false, calls: false, windows: false, fullscreen: true });
    const marks: boolean[] = [];
    p.onNoticeOnly = (on) => marks.push(on);
    p.hasNotice = () => true;
    p.shouldHide(true);
    await flush();
    expect([p.noticeOnly, p.hidden]).toEqual([true, false]);
    p.openNotice();
    clock.t += 20_000;
    p.shouldHide(true);
    expect(p.noticeOnly).toBe(false);
    clock.t += 6_000;
    p.shouldHide(true);
    expect(p.noticeOnly).toBe(true);
    expect(marks).toEqual([true, false, true]);
    expect(fake.positions.some(([x]) => x === -30000)).toBe(false);
  });

  it('never hides while the owner holds the pet, nor with the setting off', async () => {
    const { p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.shouldHide(true);
    expect(p.hidden).toBe(false);
    p.setSenses({ music: false, calls: false, windows: false, fullscreen: true });
    p.held = true;
    p.shouldHide(true);
    expect(p.hidden).toBe(false);
  });
});

describe('click-through', () => {
  it('takes the cursor only over the pet or a control, telling the host only on change', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.dock(960);
    // Window at x 810..1110, y 724..1032; the pet's centre at (960, 1032 − 99).
    p.hit = (x, y) => Math.hypot(x, y) < 50;
    p.zones = () => [{ left: 10, top: 10, right: 60, bottom: 40 }];
    const at = async (x: number, y: number) => {
      fake.cursor = { x, y };
      p.tick(1, 12);
      await flush();
      p.tick(0.01, 12);
    };
    await at(960, 930);
    expect(p.over).toBe(true);
    await at(960 + 5, 930);
    await at(1050, 760); // transparent part of the window
    expect(p.over).toBe(false);
    await at(830, 745); // inside the control
    await at(100, 100); // elsewhere on the desktop
    // The first one comes with the window itself.
    expect(fake.ignore).toEqual([true, false, true, false, true]);
  });

  it('wakes the loop when the cursor moves inside a window that ignores it', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    p.dock(960);
    let woken = 0;
    p.onInput = () => woken++;
    fake.cursor = { x: 10, y: 10 };
    p.tick(1, 12);
    await flush();
    p.tick(0.01, 12);
    fake.cursor = { x: 900, y: 800 };
    p.tick(1, 12);
    await flush();
    expect(woken).toBe(1);
  });
});

describe('host failures', () => {
  it('sends a position again after the host failed to take it', async () => {
    const { fake, p } = setup([monitor(0, 0, 1920, 1080, 1)]);
    await p.start();
    fake.failing = { position: true, scale: true };
    p.dock(960);
    await flush();
    const before = fake.positions.length;
    fake.failing.position = false;
    p.walk(0);
    await flush();
    expect(fake.positions.length).toBe(before + 1);
    expect(fake.last).toEqual([810, 724]);
    // A failed scale-factor read keeps the factor it had.
    await p.resize(1);
    expect(p.window.scale).toBe(1);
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

describe('sense poll', () => {
  // A placement whose sense answers come from `answer`, with its timers run by hand.
  function polling(senses: { music: boolean; calls: boolean; windows: boolean; fullscreen: boolean }, answer: () => unknown) {
    const fake = new FakeWindow([monitor(0, 0, 1920, 1080, 1)]);
    const timers: Array<{ fn: () => void; ms: number }> = [];
    const asked: Array<Record<string, unknown>> = [];
    const p = new HostPlacement({
      win: fake.ops(),
      invoke: (cmd, args) => {
        asked.push({ cmd, ...args });
        return Promise.resolve(answer());
      },
      clock: { now: () => 1_000_000 },
      timers: {
        setTimeout: (fn, ms) => {
          const t = { fn, ms };
          timers.push(t);
          return t;
        },
        clearTimeout: (h) => {
          const i = timers.indexOf(h as { fn: () => void; ms: number });
          if (i >= 0) timers.splice(i, 1);
        },
      },
      size: 0.6,
      corner: 'left',
      senses,
    });
    const next = async () => {
      await flush();
      const t = timers.splice(0).at(-1);
      t?.fn();
      await flush();
      return t?.ms;
    };
    return { p, asked, next, timers };
  }
  const all = { music: true, calls: true, windows: true, fullscreen: true };
  const win = (id: number, caret?: [number, number]) => ({ id, l: 0, t: 0, r: 900, b: 700, max: false, petActive: false, ...(caret ? { caret } : {}) });

  it('never calls the host with the four senses off, and answers the empty reading', async () => {
    const { p, asked, next } = polling({ music: false, calls: false, windows: false, fullscreen: false }, () => ({ mic: true }));
    await p.start();
    for (let i = 0; i < 3; i++) await next();
    expect(asked).toEqual([]);
    expect(p.sense).toEqual({ audio: 0, full: false, fg: null, perch: null, mic: false });
  });

  it('waits the interval the step chose, one call at a time, and wakes the loop when the window or caret changes', async () => {
    let reading: unknown = { audio: 0, full: false, fg: win(7), perch: null, mic: false };
    const { p, asked, next } = polling(all, () => reading);
    let wakes = 0;
    p.onInput = () => void wakes++;
    await p.start();
    p.senseMs = 230;
    expect(await next()).toBeGreaterThan(230);
    expect(asked).toHaveLength(2);
    expect(asked[0]).toEqual({ cmd: 'sense', ...all, perch: null });
    const base = wakes;
    await next();
    expect(wakes).toBe(base);
    reading = { audio: 0, full: false, fg: win(7, [40, 600]), perch: null, mic: false };
    await next();
    expect(wakes).toBe(base + 1);
    reading = { audio: 0, full: false, fg: win(8, [40, 600]), perch: null, mic: false };
    await next();
    expect(wakes).toBe(base + 2);
    expect(p.sense.fg).toEqual(win(8, [40, 600]));
  });

  it('asks on a frame once the chosen interval has passed, one call at a time, and on its timer only when no frame comes', async () => {
    let answer!: (v: unknown) => void;
    const { p, asked, timers, next } = polling(all, () => new Promise((ok) => (answer = ok)));
    await p.start();
    p.senseMs = 230;
    answer({ audio: 0, full: false, fg: null, perch: null, mic: false });
    await flush();
    expect(asked).toHaveLength(1);
    // The timer waits out the longest gap between two frames too.
    expect(timers.map((t) => t.ms)).toEqual([MONITOR_REFRESH_MS, expect.any(Number)]);
    expect(timers[1]!.ms).toBeGreaterThan(230 + 200);
    p.tick(0.2, 0);
    expect(asked).toHaveLength(1);
    p.tick(0.04, 0);
    expect(asked).toHaveLength(2);
    // The frame's call took the timer's place, and the next frames wait for its answer.
    expect(timers.map((t) => t.ms)).toEqual([MONITOR_REFRESH_MS]);
    p.tick(0.5, 0);
    expect(asked).toHaveLength(2);
    answer({ audio: 0, full: false, fg: null, perch: null, mic: false });
    await flush();
    // No frames: the timer asks.
    await next();
    expect(asked).toHaveLength(3);
  });

  it('drops an answer that comes back after the switches changed, and takes only well-formed windows', async () => {
    let reading: unknown = { audio: 0.5, full: false, fg: { id: 3, l: 0, t: 0, r: 10, b: 'x' }, perch: null, mic: true };
    const { p, next } = polling(all, () => reading);
    await p.start();
    await next();
    expect(p.sense.fg).toBeNull();
    expect(p.sense.mic).toBe(true);
    reading = { audio: 0.5, full: false, fg: win(4, [1, Infinity] as unknown as [number, number]), perch: null, mic: true };
    await next();
    expect(p.sense.fg).toEqual(win(4));
    let late!: (v: unknown) => void;
    reading = new Promise((ok) => (late = ok));
    await next();
    p.setSenses({ ...all, calls: false });
    expect(p.sense.mic).toBe(false);
    late({ audio: 0, full: false, fg: null, perch: null, mic: true });
    await flush();
    expect(p.sense.mic).toBe(false);
  });
});
