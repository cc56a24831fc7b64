// The beat a pet at rest is drawn on. Its slow motions (breathing, the tail's
// sway, the heart's glow, a sleeper's floating "z"s) all take their new value
// on the beat (see the behaviour's `ambientHz`), and its wandering eyes wait
// for it, so between two beats there is nothing worth a frame: the
// compositor's cost per drawn frame is the same whatever changed. On the beat a frame is drawn only when what moved since
// the last one adds up to half a pixel or more; smaller moves wait for the
// next beat. Anything quicker at rest (a blink) draws at a capped rate, and
// anything else (a scene, a walk, the owner's hand) at the frame rate as ever.
import type { FrameFlags } from './flags';

/** Beats per second asleep: the slow breath and the rising "z" still read as one motion at this rate. */
export const ASLEEP_BEAT_HZ = 2;
/**
 * Beats per second awake and at rest: the quicker breath, the tail's sway and
 * the wandering eyes need more than the sleeper's, and the blinks (see
 * REST_QUICK_HZ) still fit beside them in four frames a second.
 */
export const SETTLED_BEAT_HZ = 3;
/**
 * What else moves at rest, mostly a blink, is drawn at no more than this
 * (frames per second): a blink of a fifth of a second still shows closing
 * and opening eyes, in half the frames of the full rate.
 */
export const REST_QUICK_HZ = 12;

/**
 * The step for a beat is asked for this long after it begins: the frame
 * scheduler takes a frame up to 4 ms early, and one before the beat would
 * still pose the slow motions of the beat before.
 */
const BEAT_MARGIN_MS = 5;

/** The rest beat for this frame (per second), or 0 when the pet is not at rest. */
export function restBeatHz(flags: FrameFlags, act: string): number {
  if (!flags.resting) return 0;
  return act === 'sleep' ? ASLEEP_BEAT_HZ : SETTLED_BEAT_HZ;
}

/** The number of the beat a time (ms) falls in. */
export function beatOf(time: number, hz: number): number {
  return Math.floor((time * hz) / 1000);
}

/** Milliseconds from `time` to the step for the next beat. */
export function untilBeat(time: number, hz: number): number {
  return ((beatOf(time, hz) + 1) * 1000) / hz - time + BEAT_MARGIN_MS;
}

