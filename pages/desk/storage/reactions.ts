// How the pet page answers what the other window (the editor, or the cloud
// code running there) writes into the shared local storage. Each key has one
// reaction; the pair keys reload the page after a short pause, and several
// quick changes share that one reload.
import { deskRequest, parseStored, sessionUser, STORAGE_KEYS as K, storedFlag, type Clock, type DeskRequestAction } from '../../shared';
import type { DeskTimers } from '../timers';

/** Cross-window requests older (or newer) than this are ignored (ms). */
export const REQUEST_MAX_AGE = 5000;
/** Pause before the page reloads after a pair change (ms). */
export const PAIR_RELOAD_DELAY = 1500;

export type { DeskRequestAction } from '../../shared';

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

  return {
    onStorage(key, newValue, oldValue) {
      switch (key) {
        case null:
          // Everything was cleared: start over from what storage holds now.
          h.reload();
          return;
        case K.config:
          h.config();
          return;
        case K.reminders:
        case K.tasks:
        case K.personalTasks:
          h.recheckItems?.();
          h.wake();
          return;
        case K.dnd:
          h.dnd?.(storedFlag(parseStored(newValue)));
          h.wake();
          return;
        case K.deskRequest: {
          const action = deskRequest(parseStored(newValue), clock.now(), REQUEST_MAX_AGE);
          if (action === null) return;
          h.desk?.(action);
          h.wake();
          return;
        }
        case K.command:
        case K.cloudProfile:
        case K.cloudService:
          h.reload();
          return;
        case K.cloudSession: {
          const user = sessionUser(parseStored(newValue));
          if (user === null || user !== sessionUser(parseStored(oldValue))) h.reload();
          return;
        }
        case K.outbox:
        case K.cloudChanged:
          h.deliverNow?.();
          return;
        case K.pairPaused:
          h.pairPaused?.();
          h.wake();
          return;
        case K.pair:
          h.pair?.();
          reloadSoon();
          return;
        case K.wipe:
          if (newValue === null || newValue === '') return;
          h.wipe?.();
          reloadSoon();
          return;
        case K.weather:
          h.weather?.();
          return;
        case K.ask:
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
