// The reaction cards of one trigger as the Behaviour section edits them: the
// cards keep their place in the whole list, so a removed card can go back
// exactly where it was.
import { CARDS_MAX, type ReactionCard, type Trigger } from '../shared';

const LABELS: Readonly<Record<string, string>> = {
  blowkiss: 'Blow a kiss',
  peek: 'Peek',
  peekaboo: 'Peekaboo',
  busy: 'Laptop',
  screen: 'Show clock',
  come: 'Come closer',
  ask: 'Question mark',
  bang: 'Exclamation',
  z: 'Sleep',
};

/** How a value is shown: its own label, else the key with a capital first letter. */
export function keyLabel(key: string): string {
  if (Object.hasOwn(LABELS, key)) return LABELS[key]!;
  return key ? key[0]!.toUpperCase() + key.slice(1) : key;
}

/** A card's entry in the saved list: "2 · Wave". */
export function cardEntry(card: ReactionCard, index: number): string {
  return `${index + 1} · ${keyLabel(card.do || card.mood || card.emote || 'say')}`;
}

/** Positions in the whole list of the trigger's cards, in order. */
export function positionsOf(cards: readonly ReactionCard[], when: Trigger): number[] {
  const out: number[] = [];
  cards.forEach((c, i) => {
    if (c.when === when) out.push(i);
  });
  return out;
}

/** The list is a selection list from seven cards on. */
export const LIST_AS_SELECT = 7;

export function canAdd(cards: readonly ReactionCard[]): boolean {
  return cards.length < CARDS_MAX;
}

/** Appends a new card for the trigger; its index among the trigger's cards, or null when full. */
export function addCard(cards: ReactionCard[], when: Trigger): number | null {
  if (!canAdd(cards)) return null;
  const before = positionsOf(cards, when).length;
  cards.push({ when, do: 'hop', mood: 'happy', say: '', emote: '' });
  return before;
}

export interface Removed {
  card: ReactionCard;
  /** Its place in the whole list. */
  at: number;
}

/** Takes out the trigger's `index`-th card. */
export function removeCard(cards: ReactionCard[], when: Trigger, index: number): Removed | null {
  const at = positionsOf(cards, when)[index];
  if (at === undefined) return null;
  const [card] = cards.splice(at, 1);
  return { card: card!, at };
}

/** Puts a removed card back at its place; its index among its trigger's cards. */
export function undoRemove(cards: ReactionCard[], r: Removed): number {
  const at = Math.min(r.at, cards.length);
  cards.splice(at, 0, r.card);
  return positionsOf(cards, r.card.when).indexOf(at);
}
