// Adding a pending moment: repeats and crowds of gestures wait for the
// owner's hand, one chest moment at a time, a few others. DOM-free.
import { STORAGE_KEYS, saveJson, type StorageLike } from '../../shared';
import { GESTURE_SCENES, readPending, type PendingMoment } from './records';

export const PENDING_GESTURES_KEPT = 40;
const OTHERS_KEPT = 5;

const sameArg = (a: unknown, b: unknown): boolean => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

/** The list with `moment` added at `now`; `bubbleUp` when the waiting bubble already shows. */
export function withMoment(list: readonly PendingMoment[], moment: { scene: string; arg?: unknown }, now: number, bubbleUp = false): PendingMoment[] {
  const added: PendingMoment = { scene: moment.scene, at: now, ...(moment.arg === undefined ? {} : { arg: moment.arg }) };
  let out = [...list];
  if (GESTURE_SCENES.has(moment.scene)) {
    const repeat = out.some((m) => m.scene === moment.scene && sameArg(m.arg, moment.arg));
    if (!repeat) out.push(added);
    const gestures = out.filter((m) => GESTURE_SCENES.has(m.scene));
    if (repeat || gestures.length > 1 || bubbleUp) out = out.map((m) => (GESTURE_SCENES.has(m.scene) ? { ...m, manual: true } : m));
    const excess = gestures.length - PENDING_GESTURES_KEPT;
    if (excess > 0) {
      const dropped = new Set(gestures.sort((a, b) => a.at - b.at).slice(0, excess));
      out = out.filter((m) => !dropped.has(m));
    }
  } else if (moment.scene === 'chest') {
    out = [...out.filter((m) => m.scene !== 'chest'), added];
  } else {
    const others = out.filter((m) => !GESTURE_SCENES.has(m.scene) && m.scene !== 'chest');
    const keep = new Set(others.slice(-(OTHERS_KEPT - 1)));
    out = [...out.filter((m) => GESTURE_SCENES.has(m.scene) || m.scene === 'chest' || keep.has(m)), added];
  }
  return out.sort((a, b) => a.at - b.at);
}

export function addPending(store: StorageLike | null, moment: { scene: string; arg?: unknown }, now: number, bubbleUp = false): void {
  saveJson(STORAGE_KEYS.pending, withMoment(readPending(store), moment, now, bubbleUp), store);
}

export function removePendingScene(store: StorageLike | null, scene: string): void {
  saveJson(STORAGE_KEYS.pending, readPending(store).filter((m) => m.scene !== scene), store);
}
