// Holding the pet: picking it up (a drag or a quick pull while pressed), its
// fall, and the cuddle of a press held still, with the partner's heartbeat.
import { setMood, pulse } from '../pet/state';
import { TAP_MS, type TouchScope } from './scope';

/** Cuddling this long (ms) sends the heartbeat to a partner who is online. */
export const HEARTBEAT_MS = 2000;
const HEARTBEAT_RESEND_MS = 4000;
/** Horizontal speed (px/s) that picks the pet up while pressed. */
export const PICKUP_SPEED = 120;

export function pickupStage(sc: TouchScope): () => void {
  const { b } = sc;
  const { state: S, placement: P, ctx } = b;
  const now = sc.now;
  return (): void => {
    if (P.held && (S.act === 'held' || sc.dragged() || Math.abs(P.vx) > PICKUP_SPEED)) {
      sc.endCuddle();
      if (S.act !== 'held') {
        b.setAct('held');
        setMood(S, 'surprised', 99);
        if (S.offer === null) ctx.hush();
        ctx.fire('pickup');
        S.moodT = 99;
        ctx.sfx('whee');
        S.directT = 2;
        S.carried = true;
        S.touchAt = now();
      }
    } else if (P.falling) {
      if (S.act !== 'fall') {
        const fromHeld = S.act === 'held';
        b.setAct('fall');
        if (fromHeld && S.offer === null) ctx.hush();
        if (fromHeld || S.mood === 'neutral') setMood(S, 'worried', 0);
      }
    } else if (S.act === 'held' || S.act === 'fall') {
      b.setAct('idle');
      if (S.moodT > 50 || S.mood === 'worried') setMood(S, 'neutral', 0);
    }
  };
}

export function cuddleStage(sc: TouchScope): (dt: number) => void {
  const { b, deps } = sc;
  const { state: S, placement: P, ctx, ui } = b;
  const now = sc.now;
  return (dt: number): void => {
    if (!P.held && !S.cuddle) return;
    const ok =
      P.held &&
      S.act === 'idle' &&
      S.away === null &&
      S.offer === null &&
      S.inviting === null &&
      !sc.sulking() &&
      !P.hidden &&
      !ui.menuOpen &&
      !(b.speech?.asking ?? false);
    if (!ok) {
      sc.endCuddle();
      return;
    }
    const held = now() - S.downAt;
    if (held < TAP_MS) return;
    if (!S.cuddle) {
      b.setAct('idle');
      S.cuddle = true;
      S.touchAt = now();
      S.directT = 2;
      S.beatIn = 0;
      setMood(S, 'love', 99);
      pulse(S, 1.6);
      ctx.sfx('cuddle');
      b.life.touched(0.2);
    }
    const may = held >= HEARTBEAT_MS && !S.dnd && deps.beat !== undefined && (deps.canBeat?.() ?? false);
    if (may) {
      if (S.refreshBeat === undefined || now() >= S.refreshBeat) {
        S.refreshBeat = now() + HEARTBEAT_RESEND_MS;
        const accepted = deps.beat!(true);
        if (accepted && !S.beating) {
          S.beating = true;
          pulse(S, 1.5);
          ctx.emit('heart');
        }
      }
    } else if (S.beating) {
      deps.beat?.(false);
      S.beating = false;
      S.refreshBeat = undefined;
    }
    S.beatIn -= dt;
    if (S.beatIn <= 0) {
      S.beatIn = 2.7;
      ctx.emit('heart');
    }
  };
}
