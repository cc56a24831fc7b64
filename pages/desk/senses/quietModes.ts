// Do-not-disturb (kept in storage, switched here, from the menu or by the
// editor) and quiet mode (page only, for a while).
import { saveJson, STORAGE_KEYS, type StorageLike } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import type { SenseSeams } from './seams';

export interface QuietModes {
  /** Do-not-disturb on or off; `save` false when the value came from storage. */
  setDnd(on: boolean, save?: boolean): void;
  toggleDnd(): void;
  /** Quiet mode for the configured minutes, or ends it. */
  toggleQuiet(): void;
}

export function createQuietModes(b: Behaviour, seams: SenseSeams, store: StorageLike | null): QuietModes {
  const S = b.state;
  const ctx = b.ctx;

  const setDnd = (on: boolean, save = true): void => {
    if (S.dnd === on) return;
    S.dnd = on;
    if (save) saveJson(STORAGE_KEYS.dnd, on, store);
    seams.closeStrip();
    if (on) {
      seams.putAway();
      S.inviting = null;
      S.directT = 0;
      S.walk = 0;
      S.quirk = null;
      S.quirkT = 0;
      seams.home();
      if (!ctx.away()) {
        seams.endVisitor();
        b.life.stop();
        if (b.placement.ghost) ctx.reveal();
      }
    } else {
      if (b.life.scene === 'nest') b.life.stop();
      S.still = 0;
      S.clockIn = 0;
      seams.recheckWaiting();
    }
    seams.wake();
  };

  return {
    setDnd,
    toggleDnd: () => setDnd(!S.dnd),
    toggleQuiet() {
      const now = b.clock.now();
      if (now < S.quietUntil) S.quietUntil = 0;
      else {
        S.quietUntil = now + b.cfg().care.quietMin * 60_000;
        if (!seams.partnerBusy() && ctx.visitor() === null) {
          seams.putAway();
          b.life.stop();
        }
      }
      seams.wake();
    },
  };
}
