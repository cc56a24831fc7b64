import { describe, expect, it } from 'vitest';
import {
  buildModel, deskItems, firstFocus, gameForKey, giftsPage, gridItems, menuMaxHeight, moveFocus, opensMenu, partnerName,
  placeMenu, presence, waitingItems, type MenuFacts,
} from './model';

const facts = (o: Partial<MenuFacts> = {}): MenuFacts => ({
  name: 'Nibbo', dnd: false, paired: false, state: 'off', peer: false, giver: 'partner', away: false,
  ourAnger: false, focusMin: 25, tasks: 0, quiet: false, muted: false, visitPending: false, call: false,
  sulking: false, offerOn: false, session: null, gestures: 0, whispers: 0, messages: 0, ...o,
});
const labels = (o: Partial<MenuFacts> = {}) => gridItems(buildModel(facts(o))).map((i) => i.label);

describe('menu items', () => {
  it('unpaired: the desk items inline, no partner items', () => {
    expect(labels()).toEqual([
      'Together', 'Add task', 'Remind me', 'Play', 'Whisper', 'Focus', 'Quiet mode', 'My jar', 'Night', 'Mute chirps', 'Settings',
    ]);
    expect(gridItems(buildModel(facts())).find((i) => i.label === 'Focus')?.title).toBe('Focus for 25 min, then a break');
  });

  it('paired: partner items, the visit item by state, the desk items behind "My desk"', () => {
    expect(labels({ paired: true })).toEqual([
      'Gifts & moods', 'Visit', 'Our jar', 'Together', 'Add task', 'Remind me', 'Play', 'Whisper', 'Focus', 'Quiet mode', 'My desk', 'Settings',
    ]);
    expect(gridItems(buildModel(facts({ paired: true, giver: 'Alex' })))[1]?.title).toBe('Ask to visit Alex');
    expect(labels({ paired: true, visitPending: true })[1]).toBe('Accept visit');
    expect(labels({ paired: true, away: true, visitPending: true })[1]).toBe('Home');
  });

  it.each<[string, Partial<MenuFacts>, string[], string[]]>([
    ['a call stops play', { call: true }, [], ['Play']],
    ['sulking stops play', { sulking: true }, [], ['Play']],
    ['a focus phase shows minutes left, rounded up', { session: { phase: 'focus', leftMs: 61000 } }, ['2 min left'], ['Focus']],
    ['a break', { session: { phase: 'break', leftMs: 1000 } }, ['break, 1 min'], []],
    ['quiet mode', { quiet: true }, ['End quiet mode'], ['Quiet mode']],
    ['muted', { muted: true }, ['Unmute chirps'], ['Mute chirps']],
    ['open tasks', { tasks: 3 }, ['3 left'], []],
    ['unread counts on Together', { paired: true, messages: 2, whispers: 1 }, ['Together (3)'], ['Together']],
    ['no inbox counts while away', { paired: true, away: true, messages: 2 }, ['Together'], []],
  ])('%s', (_n, o, has, lacks) => {
    const l = labels(o);
    for (const x of has) expect(l).toContain(x);
    for (const x of lacks) expect(l).not.toContain(x);
  });

  it('the gifts-and-moods page: the other gestures and the gifts, then the moods, clearing only an anger', () => {
    const p = giftsPage({ ourAnger: false });
    expect(p.gifts.map((g) => `${g.emoji} ${g.title}`)).toEqual([
      '🐾 Send a pat', '🫂 I could use a hug', '🥺 Send miss you', '💭 Send thinking of you', '🙏 Send sorry',
      '🌸 Give a flower', '🍫 Give chocolate', '☕ Give coffee', '🍰 Give cake',
    ]);
    expect(p.moods.map((m) => m.title)).toContain('I feel missing you');
    expect(p.moods.at(-1)?.key).toBe('angry');
    expect(giftsPage({ ourAnger: true }).moods.at(-1)).toEqual({ kind: 'mood', key: 'clear', emoji: '×', title: 'Clear my mood' });
  });

  it('waiting items and the desk page', () => {
    const m = buildModel(facts({ paired: true, gestures: 2, whispers: 1, messages: 3, tasks: 1, muted: true }));
    expect(waitingItems(m).map((i) => i.label)).toEqual(['Play next gesture (2)', 'Whispers (1)', 'Messages (3)']);
    expect(waitingItems(buildModel(facts({ paired: true, gestures: 2, offerOn: true })))).toEqual([]);
    expect(deskItems(m).map((i) => [i.label, i.title])).toEqual([
      ['My jar', 'Hold up my memory jar'], ['Night', 'Say good night'], ['Unmute chirps', undefined], ['1 left', 'See the next task'],
    ]);
  });

  it('partner name, presence and first focus', () => {
    expect([partnerName(''), partnerName(' Partner '), partnerName('Alex')]).toEqual(['your partner', 'your partner', 'Alex']);
    expect(presence({ state: 'on', peer: true })).toEqual({ state: 'online', text: 'Online' });
    expect(presence({ state: 'on', peer: false })).toEqual({ state: 'away', text: 'Away' });
    expect(presence({ state: 'connecting', peer: true })).toEqual({ state: 'offline', text: 'Connecting…' });
    expect(presence({ state: 'off', peer: false }).text).toBe('Reconnect');
    expect(firstFocus(buildModel(facts({ paired: true })))).toBe('note');
    expect(firstFocus(buildModel(facts()))).toBe('games');
    expect(firstFocus(buildModel(facts({ call: true })))).toBe('grid');
  });
});

describe('menu keys', () => {
  it.each<[number, string, boolean, boolean, number | null]>([
    [4, 'Tab', false, false, 0],
    [0, 'Tab', true, false, 4],
    [-1, 'Tab', false, false, 0],
    [1, 'ArrowDown', false, false, 3],
    [4, 'ArrowDown', false, false, 1],
    [0, 'ArrowUp', false, false, 3],
    [0, 'ArrowLeft', false, false, 4],
    [2, 'ArrowRight', false, false, 3],
    [2, 'ArrowRight', false, true, null],
    [2, 'Tab', false, true, 3],
    [2, 'Enter', false, false, null],
  ])('from %i, %s (shift %s, text field %s) → %s', (from, key, shift, text, want) => {
    expect(moveFocus(from, 5, key, shift, text)).toBe(want);
  });

  it('5 plays "Dance" on the pet with the menu closed and nothing with it open', () => {
    expect(gameForKey('5', false)?.label).toBe('Dance');
    expect(gameForKey('5', true)).toBeNull();
    expect(gameForKey('1', false)?.name).toBe('highfive');
    expect(gameForKey('8', false)?.name).toBe('blowkiss');
    expect(gameForKey('9', false)).toBeNull();
  });

  it('Down, the menu key and Shift+F10 open the menu', () => {
    expect([opensMenu('ArrowDown', false), opensMenu('ContextMenu', false), opensMenu('F10', true), opensMenu('F10', false)]).toEqual([true, true, true, false]);
  });
});

describe('menu placement', () => {
  const menu = { menuWidth: 277, menuHeight: 300 };
  it('beside the pet on the roomier side, right when equal', () => {
    const base = { pageWidth: 600, pageHeight: 560, half: 60, headY: 420, ...menu };
    expect(placeMenu({ ...base, x: 150 })).toEqual({ position: 'right', left: 220, top: 166, zoom: 1, maxHeight: 548 });
    expect(placeMenu({ ...base, x: 450 })).toMatchObject({ position: 'left', left: 450 - 60 - 10 - 277 });
    expect(placeMenu({ ...base, pageWidth: 900, x: 450 }).position).toBe('right');
  });

  it('at the right screen edge the window grew leftward: the menu stands left of the pet', () => {
    // The window is 304 px wider on the left, so the pet sits near its right edge.
    const p = placeMenu({ pageWidth: 604, pageHeight: 560, x: 454, half: 100, headY: 440, ...menu });
    expect(p.position).toBe('left');
    expect(p.left).toBe(454 - 100 - 10 - 277);
    expect(p.left).toBeGreaterThanOrEqual(6);
  });

  it('no side room: above, kept inside, the pet shrunk but never below 12 %', () => {
    const roomy = placeMenu({ pageWidth: 300, pageHeight: 560, x: 150, half: 60, headY: 420, ...menu });
    expect(roomy).toEqual({ position: 'above', left: 150 - 277 / 2, top: 110, zoom: 1, maxHeight: 452 });
    // A low page: the menu reaches the top, the pet shrinks below it.
    const low = placeMenu({ pageWidth: 300, pageHeight: 400, x: 150, half: 60, headY: 200, ...menu });
    expect(low).toMatchObject({ position: 'above', top: 6, maxHeight: 292 });
    expect(low.zoom).toBeCloseTo((400 - 6 - 292 - 10) / 200);
    // At the window's edge the menu stays 6 px inside.
    expect(placeMenu({ pageWidth: 290, pageHeight: 560, x: 40, half: 30, headY: 420, ...menu }).left).toBe(6);
    const tiny = placeMenu({ pageWidth: 200, pageHeight: 100, x: 100, half: 60, headY: 5, menuWidth: 190, menuHeight: 300 });
    expect(tiny.zoom).toBe(0.12);
  });

  it('the height limit keeps room for the pet only above it', () => {
    expect([menuMaxHeight(560, false), menuMaxHeight(200, true), menuMaxHeight(50, true)]).toEqual([548, 124, 80]);
  });
});
