// Reaction dispatch: an event of the pet's life (a trigger) picks one of the
// owner's reaction cards for it and plays it: what the pet does, its mood,
// its emote and its words.
import { clamp, type ReactionCard } from '../../shared';
import type { Behaviour } from './behaviour';
import { setMood } from '../pet/state';

/** Activity scenes a card may start. */
export const CARD_SCENES: ReadonlySet<string> = new Set([
  'explore',
  'peekaboo',
  'love',
  'butterfly',
  'busy',
  'watch',
  'nap',
  'zoomies',
  'screen',
]);

/** Triggers whose words go through the throttled chatter unless fired `always`. */
export const CHATTER_TRIGGERS: ReadonlySet<string> = new Set([
  'idle',
  'together',
  'hover',
  'lonely',
  'back',
  'backLong',
  'wake',
  'sleep',
]);

/** Fires `trigger`: the chosen card, or null when the owner has none for it. */
export function fireReaction(b: Behaviour, trigger: string, always = false): ReactionCard | null {
  const cards = b.cfg().cards ?? [];
  let n = 0;
  for (const c of cards) if (c.when === trigger) n++;
  if (n === 0) return null;
  let k = Math.min(n - 1, Math.floor(b.random() * n));
  let card: ReactionCard | null = null;
  for (const c of cards) {
    if (c.when !== trigger) continue;
    if (k-- === 0) {
      card = c;
      break;
    }
  }
  if (!card) return null;
  const { state: S, ctx } = b;
  let moodFor = 1.6;
  if (S.act === 'idle' && card.do !== '') {
    const what = card.do;
    if (what === 'walk') {
      const dist = 80 + b.random() * 180;
      const side = b.random() < 0.5 ? -1 : 1;
      b.walkTo(b.placement.where().x + side * dist, 60);
    } else if (what === 'come') {
      if (ctx.mode() !== 'quiet') b.walkTo(b.placement.where().x + clamp(0.8 * b.placement.cursor.x, -520, 520), 110);
    } else if (CARD_SCENES.has(what)) {
      b.life.start(what);
    } else {
      moodFor = Math.max(moodFor, b.quirk(what));
    }
  }
  if (card.mood !== '') setMood(S, card.mood, moodFor);
  if (card.emote !== '') ctx.emit(card.emote);
  if (card.say !== '' && (always || b.random() < b.cfg().personality.chatty)) {
    if (!always && CHATTER_TRIGGERS.has(trigger)) ctx.backgroundChat(card.say);
    else ctx.say(card.say);
  }
  return card;
}

/** Installs the dispatch in the pet context. */
export function installDispatch(b: Behaviour): void {
  b.ctx.fire = (trigger, always) => fireReaction(b, trigger, always);
}
