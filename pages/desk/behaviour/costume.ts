// DOM-free. The dragon costume the whisper puts on: 90 s with a 1.5 s fade-in
// on the face, then off again with the outfit chosen anew at once.
import type { Behaviour } from './behaviour';
import { setMood } from '../pet/state';

/** How long the costume stays on and how long its fade-in takes (s). */
export const COSTUME_S = 90;
export const COSTUME_FADE_S = 1.5;
export const DRAGON_LINE = 'I am your favourite dragon… 💖';

export interface CostumeDeps {
  /** The window is parked off screen. */
  parked(): boolean;
  say(text: string, seconds: number): void;
  wake(): void;
}

/** Puts the costume on; false in a call, while away or parked. */
export function putOnDragon(b: Behaviour, d: CostumeDeps): boolean {
  const S = b.state;
  if (S.call || S.away !== null || d.parked()) return false;
  S.costumeT = COSTUME_S;
  S.costumeFade = b.ctx.reduceMotion() ? 0 : COSTUME_FADE_S;
  S.walk = 0;
  if (S.act === 'sleep') b.setAct('idle');
  if (S.act === 'idle' && S.offer === null) {
    b.life.stop();
    b.quirk('cheer');
    setMood(S, 'proud', 2.2);
    b.ctx.emit('spark');
    b.ctx.pulse(2);
    b.ctx.sfx('hello');
  }
  b.ctx.pet()?.wearDragon?.(true);
  // What the costume allows is worn at once.
  S.wearIn = 0;
  d.say(DRAGON_LINE, 6);
  d.wake();
  return true;
}

/** Each frame: keeps the costume on while its time runs, takes it off at the end. */
export function costumeStage(b: Behaviour, dt: number): void {
  const S = b.state;
  const rig = b.ctx.pet();
  if (S.costumeT > 0) {
    S.costumeT = Math.max(0, S.costumeT - dt);
    S.costumeFade = Math.max(0, S.costumeFade - dt);
  }
  const on = S.costumeT > 0;
  if (rig?.wearDragon && rig.dragon !== on) {
    rig.wearDragon(on);
    // Off again: the outfit is chosen anew this frame, not a second later.
    S.wearIn = 0;
  }
}

/** What the face is given: the fade-in progress, then 0; null without the costume or in a call. */
export function costumeFire(b: Behaviour): number | null {
  const S = b.state;
  if (S.costumeT <= 0 || S.call) return null;
  return S.costumeFade > 0 ? 1 - S.costumeFade / COSTUME_FADE_S : 0;
}
