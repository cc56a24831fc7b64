// What the pet page keeps in the shared storage: the configuration (with its
// raw text, so a change shows), the stored state record and the pet's memory
// over it, and whether motion is reduced.
import {
  isReducedMotion,
  loadConfig,
  loadState,
  rawConfigText,
  reducedMotionQuery,
  saveState,
  type Clock,
  type PetConfig,
  type PetStateRecord,
  type StorageLike,
} from '../../shared';
import { createMemory, type PetMemory, type StateWithMemory } from '../life/memory';
import type { DeskTimers } from '../timers';

export interface DeskRecords {
  readonly store: StorageLike | null;
  /** The configuration in use. */
  cfg(): PetConfig;
  /**
   * Loads the configuration again when its stored text differs from the one
   * in use (always after `forget`); gives the one it replaced, or null.
   */
  reload(): PetConfig | null;
  /** Makes the next `reload` load whatever is stored. */
  forget(): void;
  readonly st: PetStateRecord;
  readonly stored: StateWithMemory;
  readonly mem: PetMemory;
  saveState(): void;
  /** Reduced motion: the owner's choice or the system's. */
  reduced(): boolean;
  /** The system's reduced-motion setting, to listen to (null where the page cannot ask). */
  readonly motionQuery: MediaQueryList | null;
}

export function loadDeskRecords(store: StorageLike | null, clock: Clock, timers: DeskTimers, win: Window): DeskRecords {
  let cfg = loadConfig(store);
  let rawCfg = rawConfigText(store);
  const st = loadState(store);
  if (!st.born) {
    st.born = clock.now();
    saveState(st, store);
  }
  const stored = st as unknown as StateWithMemory;
  const mem = createMemory(stored, {
    now: () => clock.now(),
    save: () => saveState(st, store),
    schedule: (fn, ms) => {
      const h = timers.setTimeout(fn, ms);
      return () => timers.clearTimeout(h);
    },
  });
  const motionQuery = reducedMotionQuery(win.matchMedia?.bind(win));
  const systemMotion = () => motionQuery ?? { matches: false };
  return {
    store,
    cfg: () => cfg,
    reload() {
      const text = rawConfigText(store);
      if (text === rawCfg) return null;
      rawCfg = text;
      const old = cfg;
      cfg = loadConfig(store);
      return old;
    },
    forget() {
      rawCfg = '\u0000';
    },
    st,
    stored,
    mem,
    saveState: () => saveState(st, store),
    reduced: () => isReducedMotion(cfg, systemMotion),
    motionQuery,
  };
}
