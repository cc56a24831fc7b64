import { describe, expect, it } from 'vitest';
import { createFrameScheduler, FRAME_RETRY_MS, type FrameClock } from './frameScheduler';

/** A hand-driven clock: timers fire on `advance`, frames on `frame`. */
function fakeClock() {
  let now = 0;
  let nextId = 1;
  const timers = new Map<number, { at: number; fn: () => void; ms: number }>();
  const frames = new Map<number, (t: number) => void>();
  const sleeps: number[] = [];
  const clock: FrameClock = {
    now: () => now,
    setTimeout(fn, ms) {
      const id = nextId++;
      timers.set(id, { at: now + ms, fn, ms });
      sleeps.push(ms);
      return id;
    },
    clearTimeout: (h) => void timers.delete(h as number),
    requestAnimationFrame(fn) {
      const id = nextId++;
      frames.set(id, fn);
      return id;
    },
    cancelAnimationFrame: (h) => void frames.delete(h as number),
  };
  return {
    clock,
    sleeps,
    get pendingFrames() {
      return frames.size;
    },
    get pendingTimers() {
      return timers.size;
    },
    /** Moves time on, firing the timers that fall due. */
    advance(ms: number) {
      now += ms;
      for (const [id, t] of [...timers]) {
        if (t.at <= now) {
          timers.delete(id);
          t.fn();
        }
      }
    },
    /** Delivers one animation frame at the current time. */
    frame() {
      const pending = [...frames];
      frames.clear();
      for (const [, fn] of pending) fn(now);
    },
  };
}

describe('createFrameScheduler', () => {
  it('sleeps on a timer until 13 ms before the frame is due, then waits for a display frame', () => {
    const c = fakeClock();
    const calls: [number, number][] = [];
    const s = createFrameScheduler((t, dt) => {
      calls.push([t, dt]);
      return 500;
    }, c.clock);
    c.advance(1000);
    s.wake();
    c.frame();
    expect(calls).toEqual([[1000, 1 / 60]]);
    expect(c.sleeps).toEqual([487]);
    expect(c.pendingFrames).toBe(0);
    c.advance(486);
    expect(c.pendingFrames).toBe(0);
    c.advance(1);
    expect(c.pendingFrames).toBe(1);
    c.advance(10); // t = 1497, within 4 ms of due
    c.frame();
    expect(calls[1]![0]).toBe(1497);
    expect(calls[1]![1]).toBeCloseTo(0.497, 6);
  });

  it('defers a frame that arrives more than 4 ms early and runs the next one', () => {
    const c = fakeClock();
    let n = 0;
    const s = createFrameScheduler(() => {
      n++;
      return 100;
    }, c.clock);
    s.wake();
    c.frame(); // t = 0, due 100
    c.advance(95); // the sleep timer (87 ms) has fired
    c.frame(); // 5 ms early
    expect(n).toBe(1);
    expect(c.pendingFrames).toBe(1);
    expect(c.pendingTimers).toBe(0);
    c.advance(1);
    c.frame(); // 4 ms early: on time
    expect(n).toBe(2);
  });

  it('schedules nothing after a frame returns nothing, and wakes again on wake', () => {
    const c = fakeClock();
    let n = 0;
    const s = createFrameScheduler(() => {
      n++;
      return undefined;
    }, c.clock);
    s.wake();
    c.frame();
    c.advance(5000);
    c.frame();
    expect(n).toBe(1);
    expect(c.pendingFrames + c.pendingTimers).toBe(0);
    s.wake();
    s.wake(); // a second wake asks for no second frame
    expect(c.pendingFrames).toBe(1);
  });

  it.each(['pause', 'wake'] as const)('%s during a frame schedules nothing more', (op) => {
    const c = fakeClock();
    let n = 0;
    const s = createFrameScheduler(() => {
      n++;
      if (n === 1) s[op]();
      return 16;
    }, c.clock);
    s.wake();
    c.frame();
    // wake already asked for one frame; pause left nothing behind
    expect(c.pendingTimers).toBe(0);
    expect(c.pendingFrames).toBe(op === 'wake' ? 1 : 0);
  });

  it('cancels a planned sleep on wake and starts over with dt 1/60 after pause', () => {
    const c = fakeClock();
    const dts: number[] = [];
    const s = createFrameScheduler((_t, dt) => {
      dts.push(dt);
      return 1000;
    }, c.clock);
    s.wake();
    c.frame();
    expect(c.pendingTimers).toBe(1);
    c.advance(100);
    s.wake();
    expect(c.pendingTimers).toBe(0);
    c.frame();
    expect(dts[1]).toBeCloseTo(0.1, 6);
    s.pause();
    expect(c.pendingFrames + c.pendingTimers).toBe(0);
    c.advance(3000);
    s.wake();
    c.frame();
    expect(dts[2]).toBe(1 / 60);
  });

  it('runs a frame now on the clock, drops what was planned, and carries on from it', () => {
    const c = fakeClock();
    const calls: [number, number][] = [];
    const s = createFrameScheduler((t, dt) => {
      calls.push([t, dt]);
      return 500;
    }, c.clock);
    s.wake();
    c.advance(7);
    s.frameNow();
    expect(calls).toEqual([[7, 1 / 60]]);
    // The wake's animation frame is gone; the next frame sleeps on a timer as usual.
    expect(c.pendingFrames).toBe(0);
    expect(c.sleeps).toEqual([487]);
    c.advance(487);
    c.advance(13);
    c.frame();
    expect(calls).toEqual([
      [7, 1 / 60],
      [507, 0.5],
    ]);
  });

  it('turns a frame now asked for inside a frame into a wake', () => {
    const c = fakeClock();
    let calls = 0;
    const s = createFrameScheduler(() => {
      if (++calls === 1) s.frameNow();
      return 500;
    }, c.clock);
    s.frameNow();
    expect(calls).toBe(1);
    expect(c.pendingFrames).toBe(1);
    c.frame();
    expect(calls).toBe(2);
  });

  it('requests a frame at once when the due time is 14 ms or less away', () => {
    const c = fakeClock();
    const s = createFrameScheduler(() => 14, c.clock);
    s.wake();
    c.frame();
    expect(c.sleeps).toEqual([]);
    expect(c.pendingFrames).toBe(1);
  });

  it('lives on after a frame throws: reports each failure once, tells the page and tries again shortly', () => {
    const c = fakeClock();
    const errors: unknown[] = [];
    const logged: unknown[][] = [];
    const original = console.error;
    console.error = (...a: unknown[]) => void logged.push(a);
    try {
      let calls = 0;
      const s = createFrameScheduler(
        () => {
          calls++;
          if (calls <= 3) throw new Error('hook failed');
          return 100;
        },
        c.clock,
        { onError: (e) => void errors.push(e) },
      );
      s.wake();
      for (let i = 0; i < 4; i++) {
        c.frame();
        c.advance(FRAME_RETRY_MS);
      }
      c.frame();
      expect(calls).toBe(5);
      expect(errors).toHaveLength(3);
      expect(logged).toHaveLength(1);
      expect(c.sleeps.slice(0, 3)).toEqual([FRAME_RETRY_MS - 13, FRAME_RETRY_MS - 13, FRAME_RETRY_MS - 13]);
    } finally {
      console.error = original;
    }
  });
});
