// Touching the pet: pokes, petting, cuddles, picking it up and what it does
// when it lands; the cursor's movements near it; and getting cross. Pointer
// events only record what happened; every reaction runs inside the next
// pet step, in the stages this module fills.
import type { Behaviour } from '../behaviour/behaviour';
import { cursorStage } from './cursorReactions';
import { cuddleStage, pickupStage } from './hold';
import { land, slip } from './landing';
import { pettingStage } from './petting';
import { pokeStage, toyTap } from './poke';
import { TAP_MS, touchScope, type TouchDeps, type TouchSample } from './scope';

export type { TouchDeps, TouchSample } from './scope';
export { TAP_MS } from './scope';
export { HEARTBEAT_MS, PICKUP_SPEED } from './hold';
export { HARD_LANDING, SOFT_LANDING } from './landing';

/** Cursor travel (px, times the device pixel ratio inside the host) that makes a press a drag. */
export const DRAG_PX = 10;
/** The most a rubbing sample may move (px, after dividing by size) and still count. */
export const RUB_STEP_MAX = 72;
const RUB_GAP_MS = 200;

export interface Touch {
  /** A press on a body part (primary button, region already hit). */
  press(sample: TouchSample, abs: { x: number; y: number }): void;
  /** Pointer up ("up"), cancel or lost capture ("cancel") for the pressed pointer. */
  release(how: 'up' | 'cancel'): void;
  /** The press in progress, if any. */
  readonly pressed: TouchSample | null;
  /** A pointer move with no button pressed: the sample under it, or null. */
  rub(sample: TouchSample | null): void;
  /** The pointer left the pet. */
  leave(): void;
  /** A poke without a part (Enter or Space), or a tap on the toy in play. */
  keyPoke(): void;
  /** A toy tap on the ball waits here for the ball game to kick it. */
  ballTapped: boolean;
  cross(seconds?: number): boolean;
  onLand(speed: number, perched: boolean): void;
  onSlip(): void;
}

export function createTouch(b: Behaviour, deps: TouchDeps): Touch {
  const { state: S, placement: P, ctx, ui } = b;
  const sc = touchScope(b, deps);
  const now = sc.now;

  const pickup = pickupStage(sc);
  const cuddle = cuddleStage(sc);
  const poke = pokeStage(sc);
  const petting = pettingStage(sc);
  const cursor = cursorStage(sc);
  b.hooks.pickup = () => pickup();
  b.hooks.cuddle = (_b, dt) => cuddle(dt);
  b.hooks.poke = (_b, dt, time) => poke(dt, time);
  b.hooks.petting = (_b, dt, time) => petting(dt, time);
  b.hooks.cursorReactions = (_b, dt, time) => cursor(dt, time);

  const touch: Touch = {
    press(sample, abs) {
      if (P.held) return;
      if (ui.menuOpen) {
        deps.closeMenu?.();
        return;
      }
      deps.closeStrip?.();
      if (ui.small) {
        deps.summon();
        return;
      }
      if (toyTap(sc, sample.part)) return;
      sc.press = sample;
      S.downAt = now();
      S.downAbs = { x: abs.x, y: abs.y };
      sc.prevRub = null;
      S.rub = 0;
      P.grab();
    },
    release(how) {
      if (!sc.press) return;
      const rec = sc.press;
      const pickedUp = S.act === 'held';
      const tap = how === 'up' && !pickedUp && !S.cuddle && now() - S.downAt < TAP_MS && !sc.dragged();
      sc.press = null;
      sc.endCuddle();
      P.release(!pickedUp);
      if (tap) {
        sc.pending = rec;
        S.poke = rec.part;
      }
    },
    get pressed() {
      return sc.press;
    },
    rub(sample) {
      if (ui.menuOpen || P.held || P.falling) return;
      const prev = sc.prevRub;
      sc.prevRub = sample;
      if (!sample || !prev || sample.time - prev.time > RUB_GAP_MS) return;
      const d = Math.hypot(sample.x - prev.x, sample.y - prev.y) / b.cfg().size;
      if (d <= RUB_STEP_MAX) S.rub += d;
    },
    leave() {
      sc.prevRub = null;
    },
    keyPoke() {
      if (toyTap(sc, b.life.scene)) return;
      sc.pending = { part: '', x: 0, y: 0, time: now() };
      S.poke = '';
    },
    get ballTapped() {
      return sc.ballTapped;
    },
    set ballTapped(on: boolean) {
      sc.ballTapped = on;
    },
    cross: (seconds) => sc.cross(seconds),
    onLand: (speed, perched) => land(sc, speed, perched),
    onSlip: () => slip(sc),
  };
  P.onLand = (speed, perched) => touch.onLand(speed, perched);
  P.onSlip = () => touch.onSlip();
  // The ball game takes each tap once.
  ctx.takeBallTap = () => {
    if (!touch.ballTapped) return false;
    touch.ballTapped = false;
    return true;
  };
  return touch;
}
