import type { Behaviour } from '../behaviour/types';
import { gate, setMood } from './state';

/** Seconds of dozing before the pet is really asleep. */
export const DOZE_SECONDS = 2.8;
/** A timed nap ends only for a cursor this close (px). */
export const NAP_WAKE_PX = 130;
/**
 * A sleeper's "z" drifts up at under half the usual speed and lingers twice
 * as long: a sleeping pet is drawn twice a second, where a quicker symbol
 * would hop from frame to frame.
 */
const SLEEP_Z = Object.freeze({ vy: 0.26, life: 2.9 });

/** Dream pictures the pet can show tonight. */
export function dreamChoices(b: Behaviour): string[] {
  const list = ['heart', 'butterfly'];
  const accent = b.ctx.paired() ? b.ctx.partnerAccent() : null;
  if (accent) list.push('partner:' + accent);
  const gift = b.mem.giftToday();
  const emoji = gift ? b.ctx.giftEmoji(gift) : null;
  if (emoji) list.push('gift:' + emoji);
  return list;
}

/**
 * Falling asleep, staying asleep, waking, the "z"s and the dreams; part of
 * the interaction stage of the step.
 */
export function sleepStage(b: Behaviour, dt: number, time: number): void {
  const { state: S, placement: P, ui, ctx } = b;
  const moved = b.sample.moved;
  const cfg = b.cfg();
  const sleepAfter = cfg.personality.sleepAfterMin * 60;

  if (S.act === 'idle') {
    const free =
      !P.held && S.offer === null && S.focus === null && S.away === null && !S.partnerBubble && !ui.menuOpen && !ui.replyOpen;
    if (!free) {
      S.doze = 0;
      return;
    }
    if (S.doze > 0) {
      if (moved) {
        S.doze = 0;
        return;
      }
      S.doze -= dt;
      if (S.doze <= 0) {
        b.setAct('sleep');
        setMood(S, 'sleepy', 0);
        ctx.hush();
      }
      return;
    }
    const partnerQuiet = !b.partner.hasWaiting() || S.dnd || b.partner.paused() || ui.small || S.tucked;
    const partnerScene = /^(s_|r_)|^(chest|host|goodnight|leave|homecoming)$/.test(b.life.scene);
    if (S.still > sleepAfter && !partnerScene && partnerQuiet) {
      b.life.stop();
      S.doze = DOZE_SECONDS;
      ctx.fire('sleep');
      ctx.sfx('sleep');
    }
    return;
  }

  if (S.act !== 'sleep') return;

  if (S.nap > 0) {
    S.nap -= dt;
    if (S.nap <= 0) {
      S.nap = 0;
      if (S.still < sleepAfter) {
        b.setAct('idle');
        if (ctx.mode() !== '' || !ctx.fire('wake')) setMood(S, 'content', 1.5);
        return;
      }
      // The owner is still away: sleep on, open-ended.
    } else if (moved && b.sample.dist <= NAP_WAKE_PX) {
      wake(b, time, false);
      return;
    }
  } else if (moved) {
    wake(b, time, true);
    return;
  }

  if (!b.reduced()) {
    S.sleepSymbolIn -= dt;
    if (S.sleepSymbolIn <= 0) {
      S.sleepSymbolIn = 1.7;
      ctx.emit('z', SLEEP_Z);
    }
  }
  S.dreamIn -= dt;
  if (S.dreamIn <= 0) {
    S.dreamIn = 45 + b.random() * 75;
    const list = dreamChoices(b);
    // The face screen's "dream" picture fades in and out by itself over 6 s.
    ctx.show('dream', 6, list[Math.floor(b.random() * list.length)]!);
  }
}

function wake(b: Behaviour, time: number, openEnded: boolean): void {
  const { state: S, ctx } = b;
  const slept = S.t;
  b.setAct('idle');
  if (ctx.mode() === '' && gate(S, 'back', 60, time)) {
    ctx.sfx('wake');
    if (openEnded && slept > 2700) ctx.fire('backLong');
    else if (!ctx.fire('wake')) setMood(S, 'happy', 1.5);
  } else {
    setMood(S, 'content', 1.5);
  }
}
