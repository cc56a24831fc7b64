// A host window for the placement's tests: monitors, a cursor the test
// moves, and a record of what the page asked of the window.
import type { Monitor, WindowOps } from '../../../shared';
import { HostPlacement } from '../hostPlacement';

export function monitor(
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
export class FakeWindow {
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

export const flush = () => new Promise((r) => setTimeout(r, 0));

/** A placement over a fake window, with no senses and timers that never run. */
export function setup(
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
