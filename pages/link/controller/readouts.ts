// What both windows read of the partner side's records: the counts of what
// waits, whether a partner's anger is the one on now, and the partner as
// last heard of. DOM-free.
import type { StorageLike } from '../../shared';
import { GESTURE_SCENES, isWhisper, moodCounts, offeredNotes, readPartner, readPending } from '../filing';
import type { PartnerProfile, PartnerWaiting } from '../port';

export function waitingNow(store: StorageLike | null, now: number, visitPending: boolean): PartnerWaiting {
  const offered = offeredNotes(store);
  const p = readPartner(store);
  return {
    gestures: readPending(store).filter((m) => m.manual && GESTURE_SCENES.has(m.scene)).length,
    whispers: offered.filter(isWhisper).length,
    messages: offered.filter((n) => !isWhisper(n)).length,
    visitPending,
    ourAnger: !!p.ourAnger && (!p.ourMood || (p.ourMood.m === 'angry' && moodCounts(p.ourMood, now))),
  };
}

/** `ref` names the partner's anger that still shows. */
export function isAngerNow(store: StorageLike | null, ref: unknown, now: number): boolean {
  const m = readPartner(store).mood;
  return typeof ref === 'string' && !!m && m.m === 'angry' && m.ref === ref && moodCounts(m, now);
}

/** The partner from the partner record; `look` when a visit brought one. */
export function partnerNow(store: StorageLike | null, now: number, look: unknown = null): PartnerProfile {
  const p = readPartner(store);
  const accent = look && typeof look === 'object' ? (look as { colors?: { accent?: unknown } }).colors?.accent : null;
  return {
    lastWord: p.lastWord,
    mood: p.mood && moodCounts(p.mood, now) ? { ...p.mood } : null,
    accent: typeof accent === 'string' ? accent : null,
    look,
  };
}
