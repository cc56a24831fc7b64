// Touching the pet: pokes, petting, cuddles, picking it up and what it does
// when it lands; the cursor's movements near it; and getting cross. Pointer
// events only record what happened; every reaction runs inside the next
// pet step, in the stages this module fills.
import { clamp, damp, type PetStateRecord, type ReactionCard } from '../../shared';
import type { Behaviour } from '../behaviour/behaviour';
import { after, gate, hop, pulse, setMood } from '../pet/state';
import { isPartnerOffer } from '../speech/speech';

/** A point on the pet: the touched part ("" for a keyboard tap), px from the canvas centre, event time (ms). */
export interface TouchSample {
  part: string;
  x: number;
  y: number;
  time: number;
}

/** Release before this is a tap; holding still this long is a cuddle (ms). */
export const TAP_MS = 400;
/** Cuddling this long (ms) sends the heartbeat to a partner who is online. */
export const HEARTBEAT_MS = 2000;
const HEARTBEAT_RESEND_MS = 4000;
/** Cursor travel (px, times the device pixel ratio inside the host) that makes a press a drag. */
export const DRAG_PX = 10;
/** Horizontal speed (px/s) that picks the pet up while pressed. */
export const PICKUP_SPEED = 120;
/** Impact speeds (logical px/s): above this a landing is hard; above the second it counts at all. */
export const HARD_LANDING = 1500;
export const SOFT_LANDING = 300;
/** The most a rubbing sample may move (px, after dividing by size) and still count. */
export const RUB_STEP_MAX = 72;
const RUB_GAP_MS = 200;
const HARD_DROP_WINDOW_MS = 90_000;
const POKE_WINDOW = 4;
const WARNING_WINDOW = 8;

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
  let pressRec: TouchSample | null = null;
  let pending: TouchSample | null = null;
  let prevRub: TouchSample | null = null;

  const now = () => b.clock.now();
  const dragged = (): boolean => {
    if (!pressRec) return false;
    const dx = P.abs.x - S.downAbs.x;
    const dy = P.abs.y - S.downAbs.y;
    return Math.hypot(dx, dy) > deps.dragThreshold();
  };

  const endCuddle = (): void => {
    if (S.beating) {
      deps.beat?.(false);
      S.beating = false;
    }
    S.refreshBeat = undefined;
    if (S.cuddle) {
      S.cuddle = false;
      if (S.mood === 'love' && S.offer === null) S.moodT = 1.7;
    }
  };

  const cross = (seconds = 85): boolean => {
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
  };

  // ---- stages ----

  /** The ball or butterfly in play, tapped: true when it was (the toy's scene runs, no offer, no call). */
  const toyTap = (part: string): boolean => {
    if ((part !== 'ball' && part !== 'butterfly') || b.life.scene !== part || S.offer !== null || S.call) return false;
    if (!(b.speech?.asking ?? false)) ctx.hush();
    deps.clearFx?.();
    S.touchAt = now();
    S.directT = 2;
    S.rub = 0;
    if (part === 'ball') {
      touch.ballTapped = true;
      ctx.emit('spark', { x: b.ballX ?? 0, y: 0.3, size: 0.24 });
      setMood(S, 'joy', 1.3);
      ctx.sfx('poke');
    } else {
      // It settles on the pet's hand for a moment; the scene waits meanwhile.
      b.perchT = 2.35;
      S.walk = 0;
      S.quirk = null;
      ctx.emit('heart', { size: 0.24 });
      setMood(S, 'happy', 2.35);
      ctx.sfx('happy');
    }
    return true;
  };

  const pickupStage = (): void => {
    if (P.held && (S.act === 'held' || dragged() || Math.abs(P.vx) > PICKUP_SPEED)) {
      endCuddle();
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

  /** Sulking after being ignored, or cross: either way it is not talking, and not cuddling. */
  const sulking = (): boolean => S.sulk > 0 || ctx.serious();

  const cuddleStage = (dt: number): void => {
    if (!P.held && !S.cuddle) return;
    const ok =
      P.held &&
      S.act === 'idle' &&
      S.away === null &&
      S.offer === null &&
      S.inviting === null &&
      !sulking() &&
      !P.hidden &&
      !ui.menuOpen &&
      !(b.speech?.asking ?? false);
    if (!ok) {
      endCuddle();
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

  const partReaction = (t: TouchSample): void => {
    const side = t.x < 0 ? -1 : 1;
    switch (t.part) {
      case 'heart':
        pulse(S, 1.4);
        ctx.emit('heart', { x: 0, y: 0.66, size: 0.32, vy: 1.2 });
        break;
      case 'sprout':
        S.antennaVelocity += 8.5 * side;
        ctx.emit('flower', { x: 0.25 * side, y: 2.96, size: 0.34 });
        break;
      case 'ear':
      case 'face':
        S.earFlick = 1;
        S.earFlickSide = -side;
        S.earFlickIn = 4 + b.random() * 6;
        if (t.part === 'ear') ctx.emit('spark', { x: 0.96 * side, y: 2.52, size: 0.34 });
        break;
      case '':
        break;
      default:
        ctx.emit('star', { x: 0.76 * side, y: 0.72, size: 0.3 });
        if (t.part === 'tail') S.tailLift = 0.8;
    }
    S.flinch = 0.24;
    if (!ctx.fire('poke')) setMood(S, 'happy', 1.2);
    const clip = S.quirk !== null ? b.clips[S.quirk] : undefined;
    if (!clip?.hop) hop(S, t.part === 'foot' ? 3.2 : 2.15);
  };

  const pokeStage = (_dt: number, time: number): void => {
    if (S.poke === false || !pending) return;
    const t = pending;
    pending = null;
    S.poke = false;
    if (S.offer !== null && ctx.sealedWhisper()) return;
    S.directT = 2;
    S.touchAt = now();
    b.mem.bump('pokes');
    if (S.quirk === 'highfive' && S.offer === null) {
      ctx.hush();
      S.quirk = null;
      const d = b.quirk('five');
      setMood(S, 'joy', d || 1);
      pulse(S, 1.5);
      ctx.sfx('five');
      ctx.emit('star', { x: 0.62, y: 2.2, size: 0.34 });
      ctx.emit('spark', { x: 0.5, y: 2.3, size: 0.3 });
      ctx.emit('spark', { x: 0.78, y: 2.1, size: 0.3 });
      b.life.touched(0.18);
      return;
    }
    if (sulking() && S.offer === null) {
      ctx.say(pickOf(b, ['hmph!', '…', 'not talking to you.']), 1.6);
      b.quirk('shiver');
      ctx.sfx('poke');
      return;
    }
    if (S.inviting !== null) {
      const name = S.inviting;
      b.mem.bump(name);
      deps.jar?.(name);
      S.inviting = null;
      b.life.stop();
      hop(S, 3.6);
      setMood(S, 'joy', 2.5);
      ctx.sfx('happy');
      ctx.say(pickOf(b, ['yay! ♥', 'together ♥', 'good job, {owner}!']), 2);
      for (let i = 0; i < 3; i++) after(S, 0.3 * i, () => ctx.emit('heart'));
      return;
    }
    const asleep = S.act === 'sleep';
    b.setAct('idle');
    ctx.sfx(S.offer !== null ? 'happy' : 'poke');
    b.life.touched(0.2);
    S.pokes = S.pokes.filter((p) => time - p < POKE_WINDOW);
    S.pokes.push(time);
    if (S.offer !== null) deps.openOffer();
    else if (asleep) ctx.fire('wake');
    else if (time - S.warnedAt < WARNING_WINDOW && S.pokes.length >= 3 && cross()) {
      S.pokes = [];
      S.warnedAt = -Infinity;
    } else if (S.pokes.length >= 5) {
      S.pokes = [];
      S.warnedAt = time;
      ctx.fire('pokeMany', true);
    } else partReaction(t);
  };

  const pettingStage = (dt: number, time: number): void => {
    const o = S.offer;
    const eligible =
      !P.held &&
      !P.falling &&
      !ui.menuOpen &&
      S.away === null &&
      (!S.call || isPartnerOffer(o)) &&
      S.inviting === null &&
      !ui.small &&
      !S.tucked &&
      (o === null || o.kind === 'sorry' || o.kind === 'reconcile');
    S.rub = eligible ? Math.max(0, S.rub - 120 * dt) : 0;
    const v = 404 - 207 * b.cfg().personality.cuddly;
    const leanTo = eligible && P.over && S.act === 'idle' && o === null && !sulking() ? clamp(S.rub / v, 0, 1) : 0;
    S.lean = damp(S.lean, leanTo, 8, dt);
    if (!(S.rub > v) || S.act === 'held' || S.act === 'fall' || !gate(S, 'stroke', 0.85, time)) return;
    S.rub = 0.32 * v;
    S.directT = 2;
    S.touchAt = now();
    ctx.sfx('pet');
    // The memory's save writes the whole state record, so pats counted
    // between these saves go out with it (and on page hide).
    deps.st.pats = (deps.st.pats || 0) + 1;
    if (deps.st.pats % 5 === 0) deps.saveState();
    b.mem.bump('pats');
    b.mem.pat(P.where().x);
    deps.jar?.('pat');
    if (o !== null && (o.kind === 'sorry' || o.kind === 'reconcile')) {
      deps.forgive?.();
      return;
    }
    if (S.sulk > 0) {
      S.sulk -= 1;
      S.ignored = 0;
      S.want.turn *= 0.85;
      ctx.emit(S.sulk % 2 === 0 ? 'spark' : 'heart');
      if (S.sulk > 0 && S.sulk % 3 === 0) ctx.say(pickOf(b, ['…', 'hmph… more.', 'still a bit upset.']), 1.5);
      return;
    }
    S.crossUntil = 0;
    if (S.act === 'sleep') b.setAct('idle');
    else if (b.life.scene !== 'jar' && b.life.busy) b.life.stop();
    const card: ReactionCard | null = ctx.fire('pet');
    if (!card) {
      const d = b.quirk('nuzzle');
      setMood(S, 'content', d || 2);
      ctx.emit('heart');
    }
    S.moodT = Math.max(S.moodT, 2);
    b.life.touched(0.12);
  };

  const cursorStage = (dt: number, time: number): void => {
    const calm =
      S.act === 'idle' &&
      S.offer === null &&
      !b.life.busy &&
      S.quirk === null &&
      S.walk === 0 &&
      !P.held &&
      !ui.menuOpen &&
      S.directT <= 0 &&
      !(deps.skyNote?.() ?? false) &&
      ctx.mode() === '';
    if (!calm) return;
    const dist = b.sample.dist;
    while (S.flips.length > 0 && time - S.flips[0]! > 1.6) S.flips.shift();
    if (S.flips.length >= 5 && dist < 300 && gate(S, 'shake', 12, time)) {
      S.flips.length = 0;
      ctx.fire('shake');
    } else if (S.speed > 3800 && dist < 170 && !P.over && gate(S, 'startle', 25, time)) {
      ctx.fire('startle');
    } else if (b.sample.moved && S.wasStill > 90 && gate(S, 'back', 60, time)) {
      ctx.fire('back');
    } else if (
      S.still >= 2.2 &&
      S.still <= 8 &&
      dist < 190 &&
      !P.over &&
      now() - S.touchAt < 120_000 &&
      gate(S, 'hover', 45, time)
    ) {
      ctx.fire('hover');
    }
    if (dist > 700 && S.still < 40) S.farT += dt;
    else if (dist < 400) S.farT = 0;
    if (S.farT > 100 && !b.life.settled() && gate(S, 'lonely', 240, time)) {
      S.farT = 0;
      if (b.random() < 0.35 + 0.6 * b.cfg().personality.wanderlust) ctx.fire('lonely');
    }
  };

  b.hooks.pickup = () => pickupStage();
  b.hooks.cuddle = (_b, dt) => cuddleStage(dt);
  b.hooks.poke = (_b, dt, time) => pokeStage(dt, time);
  b.hooks.petting = (_b, dt, time) => pettingStage(dt, time);
  b.hooks.cursorReactions = (_b, dt, time) => cursorStage(dt, time);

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
      if (toyTap(sample.part)) return;
      pressRec = sample;
      S.downAt = now();
      S.downAbs = { x: abs.x, y: abs.y };
      prevRub = null;
      S.rub = 0;
      P.grab();
    },
    release(how) {
      if (!pressRec) return;
      const rec = pressRec;
      const pickedUp = S.act === 'held';
      const tap = how === 'up' && !pickedUp && !S.cuddle && now() - S.downAt < TAP_MS && !dragged();
      pressRec = null;
      endCuddle();
      P.release(!pickedUp);
      if (tap) {
        pending = rec;
        S.poke = rec.part;
      }
    },
    get pressed() {
      return pressRec;
    },
    rub(sample) {
      if (ui.menuOpen || P.held || P.falling) return;
      const prev = prevRub;
      prevRub = sample;
      if (!sample || !prev || sample.time - prev.time > RUB_GAP_MS) return;
      const d = Math.hypot(sample.x - prev.x, sample.y - prev.y) / b.cfg().size;
      if (d <= RUB_STEP_MAX) S.rub += d;
    },
    leave() {
      prevRub = null;
    },
    keyPoke() {
      if (toyTap(b.life.scene)) return;
      pending = { part: '', x: 0, y: 0, time: now() };
      S.poke = '';
    },
    ballTapped: false,
    cross,
    onLand(speed, perched) {
      const hard = speed > HARD_LANDING;
      const hardDrop = hard && S.carried === true;
      if (S.carried && !perched) b.mem.setHome(P.where().x);
      S.carried = false;
      b.setAct('land');
      S.squashVelocity = -clamp(speed / 250, 1.5, 9);
      setMood(S, hard ? 'dizzy' : 'happy', 0.65);
      ctx.sfx(hard ? 'oof' : 'land');
      if (hard) {
        b.mem.landedHard(P.where().x);
        for (let i = 0; i < 3; i++) ctx.emit('star');
      }
      const t = now();
      if (hardDrop) {
        S.hardDrops = S.hardDrops.filter((at) => t - at < HARD_DROP_WINDOW_MS);
        S.hardDrops.push(t);
      } else S.hardDrops = [];
      after(S, 0.6, () => {
        if (S.hardDrops.length >= 2 && cross()) S.hardDrops = [];
        else if (hard) ctx.fire('landHard');
        else if (perched) ctx.fire('perch');
        else if (speed > SOFT_LANDING) ctx.fire('land');
      });
    },
    onSlip() {
      const card = ctx.fire('slip', true);
      if (!card || card.mood === '') setMood(S, 'worried', 0);
    },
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

function pickOf(b: Behaviour, list: readonly string[]): string {
  return list[Math.min(list.length - 1, Math.floor(b.random() * list.length))]!;
}

