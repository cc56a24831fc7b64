// The pet context as the behaviour starts it: its own operations on the live
// state, and quiet defaults for what features fill in later (speech, sounds,
// reactions, the weather…); what it knows of the partner comes from the partner side.
import type { PartnerPort } from '../../link';
import { GIFT_EMOJI } from '../../shared';
import { startQuirk } from '../pet/quirks';
import { hop, petMode, pulse, setMood, type PetState } from '../pet/state';
import { memoryJarCounts } from '../scenes';
import type { Behaviour, BehaviourDeps, BehaviourRig, PetContext } from './types';

export function createPetContext(
  deps: BehaviourDeps,
  S: PetState,
  partner: PartnerPort,
  pet: () => BehaviourRig | null,
  reduced: () => boolean,
  hour: () => number,
  b: () => Behaviour,
): PetContext {
  const { clock, placement: P, stored: st, mem } = deps;
  const ctx: PetContext = {
    state: S,
    placement: P,
    stored: st,
    mem,
    pet,
    cfg: deps.cfg,
    say: () => false,
    ask: () => false,
    hush() {},
    chat: () => false,
    backgroundChat: () => false,
    pokeBubble() {},
    setMood: (name, seconds) => setMood(S, name, seconds),
    hop: (v) => hop(S, v),
    quirk: (name) => startQuirk(S, deps.clips, name),
    sleep: (seconds) => b().sleep(seconds),
    sfx() {},
    fire: () => null,
    show(picture, seconds = 0, arg) {
      b().picture = picture ? { name: picture, arg } : null;
      S.showT = picture ? seconds : 0;
    },
    emit(symbol, options) {
      pet()?.emit?.(symbol, options);
    },
    mode: () => petMode(S, clock.now()),
    pulse: (seconds, strength) => pulse(S, seconds, strength),
    reduceMotion: reduced,
    offer() {},
    gesture: (name) => partner.gesture(name),
    paired: () => partner.paired(),
    lastWord: () => partner.partner()?.lastWord ?? null,
    isCurrentAnger: (ref) => partner.isCurrentAnger(ref),
    visitor: () => null,
    away: () => S.away !== null,
    reveal() {},
    nightcap() {},
    weather: () => null,
    grey: () => false,
    busy: () => S.switches.length >= 10,
    stay: () => S.stay,
    serious: () => deps.cfg().personality.sulk && S.crossUntil > clock.now(),
    partnerAccent: () => partner.partner()?.accent ?? null,
    hour,
    // The partner link may bring gifts of its own; these are the ones every pet knows.
    giftEmoji: (id) => (Object.hasOwn(GIFT_EMOJI, id) ? GIFT_EMOJI[id]! : null),
    sealedWhisper: () => false,
    takeBallTap: () => false,
    ballAt(x) {
      b().ballX = x;
    },
    jarCounts: (period) => partner.jarCounts(period) ?? memoryJarCounts(mem, st, period),
  };
  return ctx;
}
