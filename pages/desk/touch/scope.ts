// What the touch stages share: the behaviour and the touch feature's seams,
// what the pointer handlers left for the next step (the press, a tap, the last
// rub sample, a toy tap), and the helpers every stage uses: whether a press
// became a drag, ending a cuddle, getting cross and sulking.
import type { PetStateRecord } from '../../shared';
import type { Behaviour } from '../behaviour/behaviour';
import { setMood } from '../pet/state';

/** A point on the pet: the touched part ("" for a keyboard tap), px from the canvas centre, event time (ms). */
export interface TouchSample {
  part: string;
  x: number;
  y: number;
  time: number;
}

/** Release before this is a tap; holding still this long is a cuddle (ms). */
export const TAP_MS = 400;

export interface TouchDeps {
  /** Drag threshold in the units of the placement's `abs` (physical px inside the host). */
  dragThreshold: () => number;
  /** The stored state record (pats). */
  st: PetStateRecord;
  saveState: () => void;
  /** Opens the offer on show (a poke while it is on). */
  openOffer: () => void;
  /** Summons the small pet (tap on it, Enter, the waiting button). */
  summon: () => void;
  /** Closes the pet menu; undefined while there is no menu. */
  closeMenu?: () => void;
  /** Closes the play strip. */
  closeStrip?: () => void;
  /** Clears the symbols in flight (a toy tap starts afresh). */
  clearFx?: () => void;
  /** The partner handler's heartbeat: true when the message was accepted for sending. */
  beat?: (on: boolean) => boolean;
  /** The heartbeat may be sent now (paired, the partner online, delivery not paused). */
  canBeat?: () => boolean;
  /** Petting makes up with the partner ("sorry" and "reconcile" offers). */
  forgive?: () => void;
  /** Counts an event in the memory jar. */
  jar?: (name: string) => void;
  /** A sky note is on show. */
  skyNote?: () => boolean;
}

export interface TouchScope {
  b: Behaviour;
  deps: TouchDeps;
  now(): number;
  /** The press in progress. */
  press: TouchSample | null;
  /** A tap waiting for the poke stage. */
  pending: TouchSample | null;
  /** The last sample of a rub. */
  prevRub: TouchSample | null;
  /** A toy tap on the ball waits here for the ball game to kick it. */
  ballTapped: boolean;
  /** The press moved far enough to be a drag. */
  dragged(): boolean;
  endCuddle(): void;
  /** Gets cross for that long (s), when the pet may; true when it did. */
  cross(seconds?: number): boolean;
  /** Sulking after being ignored, or cross: either way it is not talking, and not cuddling. */
  sulking(): boolean;
}

export function touchScope(b: Behaviour, deps: TouchDeps): TouchScope {
  const { state: S, placement: P, ctx } = b;
  const now = () => b.clock.now();
  const scope: TouchScope = {
    b,
    deps,
    now,
    press: null,
    pending: null,
    prevRub: null,
    ballTapped: false,
    dragged() {
      if (!scope.press) return false;
      const dx = P.abs.x - S.downAbs.x;
      const dy = P.abs.y - S.downAbs.y;
      return Math.hypot(dx, dy) > deps.dragThreshold();
    },
    endCuddle() {
      if (S.beating) {
        deps.beat?.(false);
        S.beating = false;
      }
      S.refreshBeat = undefined;
      if (S.cuddle) {
        S.cuddle = false;
        if (S.mood === 'love' && S.offer === null) S.moodT = 1.7;
      }
    },
    cross(seconds = 85) {
      const focus = S.focus !== null && S.focus.phase === 'focus';
      if (!b.cfg().personality.sulk || S.act !== 'idle' || S.call || focus) return false;
      b.life.stop();
      S.crossUntil = now() + seconds * 1000;
      if (!ctx.fire('cross', true)) {
        setMood(S, 'cross', 1.6);
        b.quirk('stomp');
        ctx.say('hmph!', 1.5);
      }
      return true;
    },
    sulking: () => S.sulk > 0 || ctx.serious(),
  };
  return scope;
}

/** One line of a list, at random. */
export function pickOf(b: Behaviour, list: readonly string[]): string {
  return list[Math.min(list.length - 1, Math.floor(b.random() * list.length))]!;
}
