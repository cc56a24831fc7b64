import { describe, expect, it } from 'vitest';
import { MemoryStorage, randomStoredJson, seededRandom } from '../../tests/support';
import {
  CONFIG_KEY, defaultConfig, fillPlaceholders, fromBase64Url, giftLetterText, loadConfig, lookOf, makeGiftCode, normaliseConfig,
  rawConfigText, readGiftCode, saveConfig, toBase64Url, type PetConfig,
} from './index';

const stored = (value: unknown) => new MemoryStorage({ [CONFIG_KEY]: JSON.stringify(value) });
const codeOf = (obj: unknown) => 'nibbo:' + toBase64Url(new TextEncoder().encode(JSON.stringify(obj)));

describe('loadConfig', () => {
  it('gives the defaults without a record, also when storage fails', () => {
    for (const s of [new MemoryStorage(), new MemoryStorage({}, { failing: true }), null]) {
      const cfg = loadConfig(s);
      expect(cfg.cards).toHaveLength(53);
      expect(cfg.name).toBe('Nibbo');
      expect(cfg.v).toBe(2);
      expect(cfg).toEqual(defaultConfig());
    }
  });

  it('keeps the settings of an older version but resets its colours and look', () => {
    const cfg = loadConfig(stored({
      v: 1, name: 'Pip', personality: { energy: 0.9 }, colors: { body: '#000000' }, look: { hat: 'crown' },
    }));
    expect(cfg.name).toBe('Pip');
    expect(cfg.personality.energy).toBe(0.9);
    expect(cfg.colors).toEqual(defaultConfig().colors);
    expect(cfg.look).toEqual(defaultConfig().look);
    expect(cfg.v).toBe(2);
  });

  it('round-trips through saveConfig and exposes the raw text', () => {
    const s = new MemoryStorage();
    expect(rawConfigText(s)).toBe('');
    saveConfig({ ...defaultConfig(), name: 'Bo', extra: 1 }, s);
    expect(loadConfig(s).name).toBe('Bo');
    expect(rawConfigText(s)).toBe(JSON.stringify(loadConfig(s)));
    expect(rawConfigText(new MemoryStorage({}, { failing: true }))).toBe('');
  });
});

describe('normaliseConfig fields', () => {
  const cases: [string, unknown, (c: PetConfig) => unknown, unknown][] = [
    ['size as text 2', { size: '2' }, (c) => c.size, 1.6],
    ['size as empty text', { size: '' }, (c) => c.size, 0.6],
    ['size null', { size: null }, (c) => c.size, 0.6],
    ['size NaN text', { size: 'big' }, (c) => c.size, 0.6],
    ['size boolean', { size: true }, (c) => c.size, 0.6],
    ['bedtime 30', { personality: { bedtime: 30 } }, (c) => c.personality.bedtime, 27],
    ['upper-case colour', { colors: { body: '#ABCDEF' } }, (c) => c.colors.body, '#abcdef'],
    ['three-digit colour', { colors: { body: '#abc' } }, (c) => c.colors.body, '#faf6f8'],
    ['colour name', { colors: { accent: 'red' } }, (c) => c.colors.accent, '#b7a3ee'],
    ['eye colour vs eye shape', { colors: { eyes: 'pill' }, look: { eyes: '#ffffff' } }, (c) => [c.colors.eyes, c.look.eyes], ['#f6f4ff', 'round']],
    ['unknown hat', { look: { hat: 'tophat' } }, (c) => c.look.hat, 'auto'],
    ['unknown corner', { desk: { corner: 'middle' } }, (c) => c.desk.corner, 'left'],
    ['long name', { name: 'x'.repeat(30) }, (c) => c.name, 'x'.repeat(24)],
    ['name with a tab', { name: 'a\tb' }, (c) => c.name, 'a b'],
    ['name not trimmed', { name: ' Bo ' }, (c) => c.name, ' Bo '],
    ['name not text', { name: 5 }, (c) => c.name, 'Nibbo'],
    ['boolean as text', { lite: 'true' }, (c) => c.lite, false],
    ['v is always 2', { v: 7 }, (c) => c.v, 2],
    ['special day clamped', { dates: [{ label: 'x', m: 13, d: 0 }] }, (c) => c.dates, [{ label: 'x', m: 12, d: 1 }]],
    ['special day fractions and text', { dates: [{ label: 5, m: '3.9', d: 'x' }, 'Jan 1'] }, (c) => c.dates, [{ label: '5', m: 3, d: 1 }]],
    ['notes trimmed and cut', { notes: [' hi\nthere ', '', '   ', 'y'.repeat(200), 7] }, (c) => c.notes, ['hi there', 'y'.repeat(180), '7']],
  ];
  it.each(cases)('%s', (_name, input, get, want) => {
    expect(get(normaliseConfig(input))).toEqual(want);
  });

  it('keeps key order and drops unknown keys', () => {
    const cfg = normaliseConfig({ zzz: 1, fps: { asleep: 3, awake: 20, turbo: 1 }, name: 'A' });
    expect(Object.keys(cfg)).toEqual(Object.keys(defaultConfig()));
    expect(Object.keys(cfg.fps)).toEqual(['awake', 'asleep']);
    expect(cfg.fps).toEqual({ awake: 20, asleep: 3 });
  });

  it('caps the lists', () => {
    const cfg = normaliseConfig({
      notes: Array.from({ length: 90 }, (_, i) => `n${i}`),
      dates: Array.from({ length: 25 }, () => ({ label: 'd', m: 1, d: 1 })),
      care: { water: true },
      senses: { dance: false },
    });
    expect(cfg.notes).toHaveLength(80);
    expect(cfg.dates).toHaveLength(20);
  });
});

describe('reaction cards', () => {
  const base = { care: { water: true, giftLetters: false }, senses: { dance: false } };

  it('keeps at most the first 120 entries, less the invalid ones', () => {
    const cards = Array.from({ length: 130 }, (_, i) => (i % 10 === 0 ? { when: 'poke ' } : { when: 'poke', say: `c${i}` }));
    const cfg = normaliseConfig({ ...base, cards });
    expect(cfg.cards).toHaveLength(108);
    expect(cfg.cards.at(-1)!.say).toBe('c119');
  });

  it.each(['poke ', 'toString', '__proto__', 'hasOwnProperty', 5, null])('drops a card with when %j', (when) => {
    expect(normaliseConfig({ ...base, cards: [{ when }, { when: 'poke' }] }).cards).toEqual([
      { when: 'poke', do: '', mood: '', say: '', emote: '' },
    ]);
  });

  it('empties unknown do, mood and emote and cuts say', () => {
    const [card] = normaliseConfig({ ...base, cards: [{ when: 'pet', do: 'fly', mood: 'love', emote: 'skull', say: 's'.repeat(130) }] }).cards;
    expect(card).toEqual({ when: 'pet', do: '', mood: 'love', say: 's'.repeat(120), emote: '' });
  });

  it('gains the water and bedtime cards in records from before water', () => {
    const cfg = normaliseConfig({ senses: { dance: false }, cards: [{ when: 'poke', do: 'hop' }] });
    expect(cfg.cards.map((c) => c.when)).toEqual(['poke', 'water', 'water', 'bedtime', 'bedtime']);
    const kept = normaliseConfig({ senses: { dance: false }, cards: [{ when: 'bedtime', say: 'mine' }] });
    expect(kept.cards.map((c) => c.when)).toEqual(['bedtime', 'water', 'water']);
  });

  it('swaps the music cards in records from before dance', () => {
    const cfg = normaliseConfig({
      care: { water: true },
      cards: [{ when: 'musicOn', say: 'old' }, { when: 'musicOff' }, { when: 'poke' }],
    });
    expect(cfg.cards).toEqual([
      { when: 'poke', do: '', mood: '', say: '', emote: '' },
      { when: 'musicOn', do: 'nod', mood: 'happy', say: '', emote: '' },
    ]);
  });

  it('uses the default cards when there is no card list', () => {
    expect(normaliseConfig({ cards: 'none' }).cards).toEqual(defaultConfig().cards);
  });
});

describe('letter migration', () => {
  it('turns letters on and signs them with the giver for records from before', () => {
    const cfg = normaliseConfig({ notes: ['hi'], giver: 'g'.repeat(40) });
    expect(cfg.care.giftLetters).toBe(true);
    expect(cfg.giftFrom).toBe('g'.repeat(32));
  });

  it('leaves explicit choices alone', () => {
    const cfg = normaliseConfig({ notes: ['hi'], giver: 'Sam', giftFrom: '', care: { giftLetters: false } });
    expect(cfg.care.giftLetters).toBe(false);
    expect(cfg.giftFrom).toBe('');
    expect(normaliseConfig({ notes: [], giver: 'Sam' }).giftFrom).toBe('');
  });
});

const FUZZ_KEYS = ['v', 'name', 'size', 'colors', 'look', 'cards', 'notes', 'dates', 'care', 'senses', 'hat', 'when', 'do', 'm', 'body', 'water', 'dance', 'giver', 'giftFrom', 'giftLetters', 'x', 'say', 'label', 'owner'];

describe('normaliseConfig on arbitrary input', () => {
  it('always gives a valid record that normalising again leaves unchanged', () => {
    const r = seededRandom(7);
    const shape = JSON.stringify(Object.keys(defaultConfig()));
    for (let i = 0; i < 400; i++) {
      const input = randomStoredJson(r, FUZZ_KEYS);
      const once = normaliseConfig(input);
      expect(JSON.stringify(Object.keys(once))).toBe(shape);
      expect(normaliseConfig(once)).toEqual(once);
      expect(JSON.stringify(normaliseConfig(once))).toBe(JSON.stringify(once));
      expect(JSON.stringify(once)).not.toContain('[object');
    }
  });

  it('gives every text field its default when it holds an object, a list or a flag', () => {
    const base = defaultConfig();
    for (const odd of [{ a: 1 }, ['x'], true, {}]) {
      const cfg = normaliseConfig({
        name: odd, owner: odd, giver: odd, giftFrom: odd, notes: [odd, 'kept'],
        dates: [{ label: odd, m: 2, d: 3 }],
        cards: [{ when: 'poke', do: 'wave', say: odd }],
        care: { water: true },
        senses: { dance: true },
      });
      expect([cfg.name, cfg.owner, cfg.giver, cfg.giftFrom]).toEqual([base.name, base.owner, base.giver, base.giftFrom]);
      expect(cfg.notes).toEqual(['kept']);
      expect(cfg.dates).toEqual([{ label: '', m: 2, d: 3 }]);
      expect(cfg.cards.find((c) => c.when === 'poke')?.say).toBe('');
    }
  });
});

describe('gift codes', () => {
  it('the default pet carries only its size', () => {
    const code = makeGiftCode(defaultConfig());
    expect(code.startsWith('nibbo:')).toBe(true);
    expect(JSON.parse(new TextDecoder().decode(fromBase64Url(code.slice(6))))).toEqual({ size: 0.6 });
  });

  it('is found inside other text and keeps the current names', () => {
    const code = makeGiftCode(defaultConfig());
    const text = `Here is my pet!\n  ${code.slice(0, 9)}\n${code.slice(9)} enjoy`;
    expect(readGiftCode(text)).toEqual(defaultConfig());
    expect(readGiftCode(`nib bo: ${code.slice(6)}.`)).toEqual(defaultConfig());
    const mine = { ...defaultConfig(), owner: 'Alex', notes: ['keep me'], dates: [{ label: 'b', m: 2, d: 3 }] };
    const got = readGiftCode(text, mine);
    expect(got.owner).toBe('Alex');
    expect(got.notes).toEqual(['keep me']);
    expect(got.dates).toEqual([{ label: 'b', m: 2, d: 3 }]);
  });

  it('round-trips a changed configuration', () => {
    const cfg = normaliseConfig({
      ...defaultConfig(), name: 'Pip ♥', size: 1, look: { ...defaultConfig().look, hat: 'crown' }, notes: ['dear 💌'],
      cards: defaultConfig().cards.slice(0, 3),
    });
    expect(readGiftCode(makeGiftCode(cfg))).toEqual(cfg);
  });

  it('a code without size gives size 1, and its own names win', () => {
    const cfg = readGiftCode(codeOf({ owner: 'Sam' }), { ...defaultConfig(), owner: 'Alex' });
    expect(cfg.size).toBe(1);
    expect(cfg.owner).toBe('Sam');
  });

  it.each([
    ['no prefix', 'just some words', 'That does not look like a Nibbo code.'],
    ['prefix alone', 'nibbo:', 'That does not look like a Nibbo code.'],
    ['oversized', 'nibbo:' + 'A'.repeat(200001), 'That does not look like a Nibbo code.'],
    ['not base64', 'nibbo:abcde', 'That code is damaged.'],
    ['not JSON', 'nibbo:' + toBase64Url(new TextEncoder().encode('{no')), 'That code is damaged.'],
    ['a list', codeOf([1, 2]), 'That code is damaged.'],
    ['not UTF-8', 'nibbo:' + toBase64Url(new Uint8Array([0x22, 0xff, 0x22])), 'That code is damaged.'],
  ])('refuses %s', (_name, text, message) => {
    expect(() => readGiftCode(text)).toThrow(message);
  });
});

describe('placeholders and looks', () => {
  it('fills every placeholder', () => {
    expect(fillPlaceholders('{owner}, {owner}! {name} loves {giver} $&', { owner: 'Al', name: 'Pip', giver: 'Bo' }))
      .toBe('Al, Al! Pip loves Bo $&');
  });

  it.each([
    ['signed', 'Ann', 'Dear Al, meet Pip! From Ann <3\nAnn'],
    ['signed with spaces round the name', ' Ann ', 'Dear Al, meet Pip! From  Ann  <3\nAnn'],
    ['unsigned', '', 'Dear Al, meet Pip! From  <3'],
  ])('a gift letter %s: "{giver}" is the signer, whose name ends the letter', (_case, giftFrom, shown) => {
    expect(giftLetterText('Dear {owner}, meet {name}! From {giver} <3', { owner: 'Al', name: 'Pip', giftFrom })).toBe(shown);
  });

  it('lookOf repairs a partner look and gives an empty name for junk', () => {
    expect(lookOf({ name: 'P', colors: { body: '#FFFFFF' }, look: { ears: 'wolf' }, notes: ['x'] })).toEqual({
      name: 'P', colors: { ...defaultConfig().colors, body: '#ffffff' }, look: defaultConfig().look,
    });
    expect(lookOf('junk').name).toBe('');
  });
});
