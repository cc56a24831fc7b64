/**
 * The clock the scheduler runs on. Pages pass nothing and get the window's
 * timers and animation frames; tests pass fakes.
 */
export interface FrameClock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  requestAnimationFrame(fn: (t: number) => void): unknown;
  cancelAnimationFrame(handle: unknown): void;
}

/**
 * Receives the frame's timestamp (ms) and the time since the previous frame
 * (s); returns the delay in ms until it wants to run again, or nothing to
 * sleep until the next `wake`.
 */
export type FrameFunction = (t: number, dt: number) => number | void | undefined;

export interface FrameSchedulerOptions {
  /** Told of every frame that threw, after the scheduler has reported it. */
  onError?(error: unknown): void;
}

/** After a frame threw, the next one comes this much later (ms). */
export const FRAME_RETRY_MS = 250;
// Distinct failures reported to the console; the same one again is not.
const REPORTED_MAX = 8;

export interface FrameScheduler {
  /** Run a frame as soon as the display allows, dropping any planned sleep. */
  wake(): void;
  /** Stop all frames until the next `wake`; the next frame starts with a fresh dt. */
  pause(): void;
  /**
   * Run a frame now, on the clock's time, without waiting for the display
   * (a page's first picture, as soon as it has something to show); then
   * carry on as after any frame. From inside a frame it is a `wake`.
   */
  frameNow(): void;
}

// A sleep ends this long before the frame is due, leaving room for the timer's
// lateness and one animation frame, so the frame lands on a display refresh.
const TIMER_LEAD_MS = 13;
// Frames this much early still count as on time.
const EARLY_SLACK_MS = 4;

function windowClock(): FrameClock {
  return {
    now: () => performance.now(),
    setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
    requestAnimationFrame: (fn) => globalThis.requestAnimationFrame(fn),
    cancelAnimationFrame: (h) => globalThis.cancelAnimationFrame(h as number),
  };
}

/**
 * One frame loop that sleeps on a timer between slow frames instead of
 * spinning on animation frames, so an idle pet costs a few wake-ups a second.
 */
export function createFrameScheduler(
  frame: FrameFunction,
  clock: FrameClock = windowClock(),
  options: FrameSchedulerOptions = {},
): FrameScheduler {
  let timer: unknown = null;
  const reported = new Set<string>();
  let request: unknown = null;
  let last: number | null = null;
  let due: number | null = null;
  let inFrame = false;
  let interrupted = false;

  const clearTimer = (): void => {
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
  };

  const askFrame = (): void => {
    if (request === null) request = clock.requestAnimationFrame(onFrame);
  };

  const wait = (): void => {
    if (timer !== null || request !== null) return;
    const sleep = due === null ? 0 : due - clock.now() - TIMER_LEAD_MS;
    if (sleep > 1) {
      timer = clock.setTimeout(() => {
        timer = null;
        askFrame();
      }, sleep);
    } else {
      askFrame();
    }
  };

  function onFrame(t: number): void {
    request = null;
    if (due !== null && t < due - EARLY_SLACK_MS) {
      wait();
      return;
    }
    const dt = last === null ? 1 / 60 : Math.max(0.001, (t - last) / 1000);
    last = t;
    inFrame = true;
    interrupted = false;
    let next: number | void | undefined;
    try {
      next = frame(t, dt);
    } catch (error) {
      // One failing frame (a hook, the rig, the renderer) must not stop the
      // loop: an idle pet would freeze until the next wake.
      const text = String(error instanceof Error ? (error.stack ?? error.message) : error);
      if (!reported.has(text) && reported.size < REPORTED_MAX) {
        reported.add(text);
        console.error('frame failed:', error);
      }
      try {
        options.onError?.(error);
      } catch {
        // the page's handler failing changes nothing about the next frame
      }
      next = FRAME_RETRY_MS;
    } finally {
      inFrame = false;
    }
    // A wake or pause from inside the frame has already decided what comes next.
    if (interrupted || typeof next !== 'number' || !Number.isFinite(next)) return;
    due = t + next;
    wait();
  }

  return {
    wake() {
      if (inFrame) interrupted = true;
      clearTimer();
      due = null;
      askFrame();
    },
    frameNow() {
      if (inFrame) {
        this.wake();
        return;
      }
      clearTimer();
      if (request !== null) clock.cancelAnimationFrame(request);
      request = null;
      due = null;
      onFrame(clock.now());
    },
    pause() {
      if (inFrame) interrupted = true;
      clearTimer();
      if (request !== null) clock.cancelAnimationFrame(request);
      request = null;
      last = null;
      due = null;
    },
  };
}
