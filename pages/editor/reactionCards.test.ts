import { describe, expect, it } from 'vitest';
import { CARDS_MAX, defaultCards, type ReactionCard } from '../shared';
import { addCard, cardEntry, keyLabel, positionsOf, removeCard, undoRemove } from './reactionCards';

const card = (c: Partial<ReactionCard>): ReactionCard => ({ when: 'poke', do: '', mood: '', say: '', emote: '', ...c });

describe('reaction cards', () => {
  it.each([
    ['a move', card({ do: 'busy', mood: 'focus' }), 0, '1 · Laptop'],
    ['a face only', card({ mood: 'happy' }), 1, '2 · Happy'],
    ['a symbol only', card({ emote: 'z' }), 2, '3 · Sleep'],
    ['only words', card({ say: 'hi' }), 3, '4 · Say'],
    ['a plain key', card({ do: 'wave' }), 4, '5 · Wave'],
  ])('lists %s', (_what, c, i, want) => expect(cardEntry(c, i)).toBe(want));

  it('labels values', () => {
    expect(keyLabel('blowkiss')).toBe('Blow a kiss');
    expect(keyLabel('bang')).toBe('Exclamation');
    expect(keyLabel('toString')).toBe('ToString');
  });

  it('adds a first card to a trigger without one, and none past the limit', () => {
    const cards = defaultCards();
    expect(positionsOf(cards, 'musicOff')).toEqual([]);
    expect(addCard(cards, 'musicOff')).toBe(0);
    expect(cards[cards.length - 1]).toEqual({ when: 'musicOff', do: 'hop', mood: 'happy', say: '', emote: '' });
    while (cards.length < CARDS_MAX) addCard(cards, 'idle');
    expect(addCard(cards, 'poke')).toBeNull();
    removeCard(cards, 'idle', 0);
    expect(addCard(cards, 'poke')).toBe(4);
  });

  it('puts a removed card back where it was', () => {
    const cards = defaultCards();
    const before = JSON.stringify(cards);
    const third = cards[positionsOf(cards, 'poke')[2]!];
    const r = removeCard(cards, 'poke', 2)!;
    expect(r.card).toBe(third);
    expect(positionsOf(cards, 'poke')).toHaveLength(3);
    expect(undoRemove(cards, r)).toBe(2);
    expect(JSON.stringify(cards)).toBe(before);
    const last = removeCard(cards, 'idle', positionsOf(cards, 'idle').length - 1)!;
    expect(undoRemove(cards, last)).toBe(positionsOf(cards, 'idle').length - 1);
    expect(JSON.stringify(cards)).toBe(before);
  });
});
