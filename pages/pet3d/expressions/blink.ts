import { systemRandom, type RandomSource } from '../../shared';
import { E } from './clipsEnvelope';

/** Where a pet's blinking stands. */
export interface BlinkState {
  /** Seconds to the next blink. */
  blinkIn: number;
  /** Phase of the blink under way, 0 to 1; -1 when not blinking. */
  blinkPhase: number;
}

/** A blink lasts this long, in seconds. */
export const BLINK_SECONDS = 0.21;

export function newBlinkState(): BlinkState {
  return { blinkIn: 2, blinkPhase: -1 };
}

/**
 * Advances the blink by dt seconds and returns the eye openness (1 open, 0
 * shut). Blinks come every 2 to 6 s; one in six or so is followed at once by a
 * second (a double blink).
 */
export function blink(state: BlinkState, dt: number, random: RandomSource = systemRandom): number {
  if (state.blinkPhase < 0) {
    state.blinkIn -= dt;
    if (state.blinkIn <= 0) state.blinkPhase = 0;
    return 1;
  }
  state.blinkPhase += dt / BLINK_SECONDS;
  if (state.blinkPhase >= 1) {
    state.blinkPhase = -1;
    state.blinkIn = random() < 0.16 ? 0.16 : 2 + 4 * random();
    return 1;
  }
  return 1 - E(state.blinkPhase, 0, 0.33, 0.46, 1);
}
