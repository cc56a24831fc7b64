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
      const dropped = new Set(out.filter((m) => GESTURE_SCENES.has(m.scene)).sort((a, b) => a.at - b.at).slice(0, excess));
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

/** After a moment played, the next waits at least this long. */
export const MOMENT_SPACING_MS = 1000;

export type MomentTurn = { play: PendingMoment; rest: PendingMoment[] } | { waiting: number } | null;

/**
 * What the desk does with the waiting moments now: play the oldest one that
 * is not manual (it leaves the list), or, when only manual ones wait, show
 * the waiting bubble with their number; null while nothing may play.
 */
export function nextMoment(list: readonly PendingMoment[], now: number, lastPlayed: number, canPlay: boolean): MomentTurn {
  if (!canPlay || now - lastPlayed < MOMENT_SPACING_MS || list.length === 0) return null;
  const i = list.findIndex((m) => !m.manual);
  if (i >= 0) return { play: list[i]!, rest: list.filter((_, j) => j !== i) };
  return { waiting: list.length };
}

/** The owner asked for the waiting ones: the first manual moment plays. */
export function firstManual(list: readonly PendingMoment[]): { play: PendingMoment; rest: PendingMoment[] } | null {
  const i = list.findIndex((m) => m.manual);
  return i < 0 ? null : { play: list[i]!, rest: list.filter((_, j) => j !== i) };
}
