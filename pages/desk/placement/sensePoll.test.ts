import { describe, expect, it } from 'vitest';
import { HostPlacement } from './hostPlacement';
import { MONITOR_REFRESH_MS } from './monitorWatch';
import { FakeWindow, flush, monitor } from './testing/hostWindow';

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
