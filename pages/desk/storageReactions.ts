// How the pet page answers what the other window (the editor, or the cloud
// code running there) writes into the shared local storage. Each key has one
// reaction; the pair keys reload the page after a short pause, and several
// quick changes share that one reload.
import type { Clock } from '../shared';
import type { DeskTimers } from './deskTimers';

/** Cross-window requests older (or newer) than this are ignored (ms). */
export const REQUEST_MAX_AGE = 5000;
/** Pause before the page reloads after a pair change (ms). */
export const PAIR_RELOAD_DELAY = 1500;

export type DeskRequestAction = 'show' | 'home';

export interface StorageReactionHandlers {
  /** "nibbo.cfg" changed: compare and rebuild. */
  config(): void;
  reload(): void;
  wake(): void;
  /** A reminder or task list changed: is the offered item still there? */
  recheckItems?(): void;
  dnd?(on: boolean): void;
  desk?(action: DeskRequestAction): void;
  deliverNow?(): void;
  pairPaused?(): void;
  /** "nibbo.pair" changed: put partner offers away, give the link the new pair. */
  pair?(): void;
  wipe?(): void;
  weather?(): void;
  ask?(value: string | null): void;
}

export interface StorageReactions {
  /** One storage event: key (null when storage was cleared), new and old value. */
  onStorage(key: string | null, newValue: string | null, oldValue: string | null): void;
  dispose(): void;
}

function parse(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function sessionUser(text: string | null): string | null {
  const v = parse(text);
  if (!v || typeof v !== 'object') return null;
  const user = (v as { user?: unknown }).user;
  return typeof user === 'string' && user !== '' ? user : null;
}

export function createStorageReactions(
  h: StorageReactionHandlers,
  clock: Clock,
  timers: DeskTimers,
): StorageReactions {
  let reloadTimer: unknown = null;

  const reloadSoon = () => {
    if (reloadTimer !== null) timers.clearTimeout(reloadTimer);
    reloadTimer = timers.setTimeout(() => {
      reloadTimer = null;
      h.reload();
    }, PAIR_RELOAD_DELAY);
  };

  const deskRequest = (text: string | null) => {
    const v = parse(text);
    if (!v || typeof v !== 'object') return;
    const { action, at } = v as { action?: unknown; at?: unknown };
    if (action !== 'show' && action !== 'home') return;
    if (typeof at !== 'number' || !Number.isFinite(at) || Math.abs(clock.now() - at) > REQUEST_MAX_AGE) return;
    h.desk?.(action);
    h.wake();
  };

  return {
    onStorage(key, newValue, oldValue) {
      switch (key) {
        case null:
          // Everything was cleared: start over from what storage holds now.
          h.reload();
          return;
        case 'nibbo.cfg':
          h.config();
          return;
        case 'nibbo.rem':
        case 'nibbo.tasks':
        case 'nibbo.personalTasks':
          h.recheckItems?.();
          h.wake();
          return;
        case 'nibbo.dnd':
          h.dnd?.(parse(newValue) === true);
          h.wake();
          return;
        case 'nibbo.desk.request':
          deskRequest(newValue);
          return;
        case 'nibbo.cmd':
        case 'nibbo.cloud.profile':
        case 'nibbo.cloud.service':
          h.reload();
          return;
        case 'nibbo.cloud.session': {
          const user = sessionUser(newValue);
          if (user === null || user !== sessionUser(oldValue)) h.reload();
          return;
        }
        case 'nibbo.outbox':
        case 'nibbo.cloud.changed':
          h.deliverNow?.();
          return;
        case 'nibbo.pair.paused':
          h.pairPaused?.();
          h.wake();
          return;
        case 'nibbo.pair':
          h.pair?.();
          reloadSoon();
          return;
        case 'nibbo.wipe':
          if (newValue === null || newValue === '') return;
          h.wipe?.();
          reloadSoon();
          return;
        case 'nibbo.weather':
          h.weather?.();
          return;
        case 'nibbo.ask':
          h.ask?.(newValue);
          return;
        default:
          return;
      }
    },
    dispose() {
      if (reloadTimer !== null) timers.clearTimeout(reloadTimer);
      reloadTimer = null;
    },
  };
}
