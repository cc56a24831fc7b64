// Pokes: a tap on a body part (or Enter), a tap on the toy in play, and what
// many pokes in a row lead to.
import { after, hop, pulse, setMood } from '../pet/state';
import { pickOf, type TouchSample, type TouchScope } from './scope';

const POKE_WINDOW = 4;
const WARNING_WINDOW = 8;

/** The ball or butterfly in play, tapped: true when it was (the toy's scene runs, no offer, no call). */
export function toyTap(sc: TouchScope, part: string): boolean {
  const { b, deps } = sc;
  const { state: S, ctx } = b;
  const now = sc.now;
  if ((part !== 'ball' && part !== 'butterfly') || b.life.scene !== part || S.offer !== null || S.call) return false;
  if (!(b.speech?.asking ?? false)) ctx.hush();
  deps.clearFx?.();
  S.touchAt = now();
  S.directT = 2;
  S.rub = 0;
  if (part === 'ball') {
    sc.ballTapped = true;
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
}

export function partReaction(sc: TouchScope, t: TouchSample): void {
  const { b } = sc;
  const { state: S, ctx } = b;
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
}

export function pokeStage(sc: TouchScope): (_dt: number, time: number) => void {
  const { b, deps } = sc;
  const { state: S, ctx } = b;
  const now = sc.now;
  return (_dt: number, time: number): void => {
    if (S.poke === false || !sc.pending) return;
    const t = sc.pending;
    sc.pending = null;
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
    if (sc.sulking() && S.offer === null) {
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
    else if (time - S.warnedAt < WARNING_WINDOW && S.pokes.length >= 3 && sc.cross()) {
      S.pokes = [];
      S.warnedAt = -Infinity;
    } else if (S.pokes.length >= 5) {
      S.pokes = [];
      S.warnedAt = time;
      ctx.fire('pokeMany', true);
    } else partReaction(sc, t);
  };
}
