// DOM-free. Playing one of the eight games: from the menu, the play strip or
// keys 1 to 8 on the focused pet.
import type { Behaviour } from '../behaviour/behaviour';
import { setMood } from '../pet/state';

export interface GameDeps {
  /** Keeps the pet on show for that many seconds (out of its corner). */
  summon(seconds: number): void;
  putAwayOffer(): void;
  hush(): void;
  closeStrip(): void;
  say(text: string, seconds: number): void;
  wake(): void;
  /** Runs `fn` after `seconds` (frame-clock timers). */
  later(seconds: number, fn: () => void): void;
}

/** The quirks' moods while they play. */
const QUIRK_MOOD: Record<string, string> = {
  highfive: 'curious', peek: 'curious', dance: 'joy', twirl: 'excited', hug: 'love', blowkiss: 'wink',
};

/** Whether a game may start now: not away, held, in a call or sulking. */
export function mayPlay(b: Behaviour): boolean {
  const S = b.state;
  return S.away === null && !b.placement.held && !S.call && !(S.sulk > 0);
}

export function playGame(b: Behaviour, name: string, d: GameDeps): boolean {
  if (!mayPlay(b) || !(name in QUIRK_MOOD || name === 'ball' || name === 'butterfly')) return false;
  const { state: S, ctx } = b;
  d.closeStrip();
  d.summon(18);
  d.putAwayOffer();
  b.setAct('idle');
  d.hush();
  S.inviting = null;
  S.crossUntil = 0;
  S.touchAt = b.clock.now();
  S.directT = 3;
  S.rub = 0;
  S.pokes = [];
  S.flinch = 0;
  ctx.show(null);
  b.life.touched(0.25);
  if (name === 'ball' || name === 'butterfly') {
    b.life.start(name);
    d.say(name === 'ball' ? 'Tap the ball to bounce it!' : 'Tap the butterfly to say hi!', 2.8);
  } else {
    const len = b.quirk(name);
    setMood(S, QUIRK_MOOD[name]!, len);
    if (name === 'highfive') d.say('High five? Tap my hand!', Math.max(0.5, len - 0.4));
    else if (name === 'peek') {
      d.later(len * 0.71, () => {
        if (S.quirk === 'peek' && S.offer === null && !S.call) {
          setMood(S, 'joy', 1.3);
          ctx.sfx('hello');
          ctx.emit('spark', { side: -1 });
          ctx.emit('spark', { side: 1 });
        }
      });
    } else if (name === 'dance') {
      ctx.emit('note');
      ctx.sfx('happy');
    } else if (name === 'twirl') ctx.sfx('whee');
    else if (name === 'hug') {
      ctx.pulse(2);
      ctx.sfx('cuddle');
    } else if (name === 'blowkiss') ctx.sfx('poke');
  }
  d.wake();
  return true;
}
