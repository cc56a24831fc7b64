import { describe, expect, it } from 'vitest';
import { defaultConfig, knownColour, makeGiftCode, normaliseConfig, readGiftCode } from '../shared';
import { MemoryStorage } from '../../tests/support';
import { GIFT_NOT_A_GIFT, GIFT_TOO_LARGE, giftFileText, loadDraft, readGiftFile, readyGift, withGift } from './gift';

function sender() {
  const c = defaultConfig();
  c.name = 'Pip';
  c.colors.accent = knownColour('#ff8fab');
  c.look.hat = 'crown';
  c.size = 1.2;
  c.notes = ['Hello {owner}'];
  c.care.giftLetters = true;
  c.senses.music = false;
  c.fps.awake = 12;
  return c;
}

function recipient() {
  const c = defaultConfig();
  c.owner = 'Sam';
  c.senses.calls = false;
  c.desk.corner = 'right';
  c.care.waterEveryMin = 200;
  c.fps.awake = 50;
  c.cards = c.cards.slice(0, 3);
  c.notes = ['my own letter'];
  c.dates = [{ label: 'my day', m: 3, d: 4 }];
  return c;
}

describe('gifts', () => {
  it('opens a gift file with its look and letters and keeps the recipient’s own settings', () => {
    const draft = loadDraft(sender(), new MemoryStorage());
    Object.assign(draft, { owner: 'Sam', notes: ['Hello {owner}'], care: { ...sender().care, giftLetters: true } });
    const text = giftFileText(readyGift(draft));
    const gift = readGiftFile(text, text.length);
    const mine = recipient();
    const got = withGift(mine, gift);
    expect(got).toMatchObject({ name: 'Pip', size: 1.2, owner: 'Sam', notes: ['Hello {owner}'], dates: [] });
    expect(got.colors.accent).toBe('#ff8fab');
    expect(got.look.hat).toBe('crown');
    expect(got.care.giftLetters).toBe(true);
    // The recipient's own habits stay.
    expect(got.senses).toEqual(mine.senses);
    expect(got.desk).toEqual(mine.desk);
    expect(got.fps).toEqual(mine.fps);
    expect(got.cards).toEqual(mine.cards);
    expect(got.care.waterEveryMin).toBe(200);
  });

  it('keeps the recipient’s letters for a code without letters, and turns gift letters off', () => {
    const draft = readyGift({ ...sender(), notes: [], care: { ...sender().care, giftLetters: false } });
    const mine = recipient();
    mine.care.giftLetters = true;
    const got = withGift(mine, readGiftCode(`here: ${makeGiftCode(draft)} thanks`, mine));
    expect(got.notes).toEqual(['my own letter']);
    expect(got.dates).toEqual(mine.dates);
    expect(got.owner).toBe('Sam');
    expect(got.care.giftLetters).toBe(false);
  });

  it('names an empty recipient "friend" and drops letters only while they are off', () => {
    const g = readyGift({ ...sender(), owner: '  ', notes: ['kept'], care: { giftLetters: false } });
    expect(g.owner).toBe('friend');
    expect(g.notes).toEqual([]);
    expect(readyGift({ ...sender(), notes: ['kept'], care: { giftLetters: true } }).notes).toEqual(['kept']);
  });

  it.each([
    ['not json', 10, GIFT_NOT_A_GIFT],
    [JSON.stringify({ format: 'other', version: 1, pet: {} }), 40, GIFT_NOT_A_GIFT],
    [JSON.stringify({ format: 'tandrel-gift', version: 2, pet: {} }), 40, GIFT_NOT_A_GIFT],
    [JSON.stringify({ format: 'tandrel-gift', version: 1, pet: [] }), 40, GIFT_NOT_A_GIFT],
    [JSON.stringify([1]), 3, GIFT_NOT_A_GIFT],
    [giftFileText(defaultConfig()), 250001, GIFT_TOO_LARGE],
  ])('refuses %s', (text, bytes, message) => {
    expect(() => readGiftFile(text, bytes)).toThrow(message);
  });

  it('starts a draft from the owner’s pet without names, letters or days', () => {
    const d = normaliseConfig(loadDraft(recipient(), new MemoryStorage()));
    expect(d).toMatchObject({ owner: '', giver: 'partner', giftFrom: '', notes: [], dates: [] });
    expect(d.care.giftLetters).toBe(false);
  });
});
