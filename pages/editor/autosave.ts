// Saving the working configuration: every control asks for a save, and the
// last request of a quick burst saves once, 90 ms later. A pending save is
// written at once when the window is hidden or closed, so nothing typed is lost.

export const SAVE_DELAY_MS = 90;

export interface SaveTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface Autosave {
  /** Cancels a pending save and plans a new one. */
  request(): void;
  /** Saves now when a save is pending; true when it saved. */
  flush(): boolean;
  readonly pending: boolean;
  dispose(): void;
}

const windowTimers: SaveTimers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
};

export function createAutosave(save: () => void, timers: SaveTimers = windowTimers, delayMs = SAVE_DELAY_MS): Autosave {
  let handle: unknown = null;
  const run = () => {
    handle = null;
    save();
  };
  return {
    request() {
      if (handle !== null) timers.clearTimeout(handle);
      handle = timers.setTimeout(run, delayMs);
    },
    flush() {
      if (handle === null) return false;
      timers.clearTimeout(handle);
      run();
      return true;
    },
    get pending() {
      return handle !== null;
    },
    dispose() {
      if (handle !== null) timers.clearTimeout(handle);
      handle = null;
    },
  };
}
