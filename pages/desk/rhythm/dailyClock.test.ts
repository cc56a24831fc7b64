import { describe, expect, it } from 'vitest';
import { seededRandom } from '../../../tests/support';
import { createRhythmPet, replayDays, type DayEvent } from '../testing/rhythmDay';
import { daysTogether, inWindDownWindow, introQueue, takeLetter } from './dayClock';

const local = (m: number, d: number, h = 0, min = 0, y = 2024) => new Date(y, m - 1, d, h, min).getTime();
const HOUR = 3_600_000;
const dayOf = (e: DayEvent) => new Date(e.at).toDateString();
const hellos = (events: DayEvent[]) => events.filter((e) => e.what === 'fire' && ['morning', 'afternoon', 'evening'].includes(e.name));

describe('the calendar', () => {
  it.each([
    ['the first run', 0, 1],
    ['under a day', 23.9, 1],
    ['a whole day', 24, 2],
    ['just under two days', 47.99, 2],
    ['a week', 24 * 7, 8],
  ])('days together after %s', (_name, hours, k) => {
    const born = local(3, 4, 9);
    expect(daysTogether(born, born + hours * HOUR)).toBe(k);
  });

  it.each([
    [23, 29, false],
    [23, 30, true],
    [2, 0, true],
    [5, 29, true],
    [5, 30, false],
    [12, 0, false],
  ])('with bedtime 23.5, %i:%i is in the wind-down window: %s', (h, m, inside) => {
    expect(inWindDownWindow(new Date(2024, 2, 5, h, m), 23.5)).toBe(inside);
  });

  it('hands out gift letters one at a time: letter 0 first, every letter once, refilled after', () => {
    const random = seededRandom(3);
    let queue = introQueue(5, random);
    const seen: number[] = [];
    for (let i = 0; i < 5; i++) {
      const next = takeLetter(queue, 5, random)!;
      seen.push(next.index);
      queue = next.queue;
    }
    expect(seen[0]).toBe(0);
    expect([...seen].sort()).toEqual([0, 1, 2, 3, 4]);
    expect(takeLetter(queue, 5, random)!.queue).toHaveLength(4);
    // A letter that was removed from the list is never offered.
    expect(takeLetter([7, 1], 3, random)!.index).toBeLessThan(3);
    expect(takeLetter([], 0, random)).toBeNull();
  });
});

describe('a simulated week', () => {
  // Thursday 22 February 2024 09:00 to the morning of 1 March: a leap year's 29 February, two special days on the 26th.
  const start = local(2, 22, 9);
  const r = createRhythmPet(start, (cfg) => {
    cfg.dates = [
      { label: 'Mum’s birthday', m: 2, d: 26 },
      { label: '', m: 2, d: 26 },
      { label: 'leap day!', m: 2, d: 29 },
    ];
  });
  r.live(12);
  const intro = r.events.filter((e) => e.what === 'say').map((e) => e.name);
  replayDays(r, local(2, 22), 8);
  const ev = r.events;

  it('introduces itself once on the first run, with no hello that day', () => {
    expect(intro).toEqual(['Hi {owner}! I’m {name} ♥', 'Hover to play, or hold me for a cuddle!']);
    expect(r.pet.b.stored['intro']).toBe(true);
    expect(hellos(ev).filter((e) => dayOf(e) === new Date(start).toDateString())).toEqual([]);
  });

  it('says hello once a day, never before 05:00', () => {
    const byDay = new Map<string, DayEvent[]>();
    for (const e of hellos(ev)) byDay.set(dayOf(e), [...(byDay.get(dayOf(e)) ?? []), e]);
    expect(byDay.size).toBe(7);
    for (const list of byDay.values()) {
      expect(list).toHaveLength(1);
      expect(new Date(list[0]!.at).getHours()).toBe(5);
      expect(list[0]!.name).toBe('morning');
    }
  });

  it('counts the days together from the first run', () => {
    const days = ev.filter((e) => e.what === 'say' && /^day \d+ together/.test(e.name));
    // Each hello is at 05:00, 20 hours into a day counted from 09:00 on the first day:
    // nothing on the 23rd (k = 1), and the special days of the 26th and 29th say their own.
    for (const e of days) expect(e.name).toBe(`day ${daysTogether(start, e.at)} together ♥`);
    expect(days.map((e) => e.name)).toEqual(['day 2 together ♥', 'day 3 together ♥', 'day 5 together ♥', 'day 6 together ♥']);
  });

  it('celebrates special days 11 s and 21 s after the hello, 29 February included', () => {
    const hello26 = hellos(ev).find((e) => dayOf(e) === new Date(2024, 1, 26).toDateString())!;
    const party = ev.filter((e) => e.what === 'say' && ['Mum’s birthday', 'happy day, {owner}!', 'leap day!'].includes(e.name));
    expect(party.map((e) => e.name)).toEqual(['Mum’s birthday', 'happy day, {owner}!', 'leap day!']);
    expect((party[0]!.at - hello26.at) / 1000).toBeCloseTo(11, 0);
    expect((party[1]!.at - hello26.at) / 1000).toBeCloseTo(21, 0);
    expect(dayOf(party[2]!)).toBe(new Date(2024, 1, 29).toDateString());
  });

  it('winds down each night within the bedtime window only', () => {
    const winds = ev.filter((e) => e.what === 'scene' && e.name === 'winddown');
    expect(winds.length).toBeGreaterThanOrEqual(7 * 6);
    for (const e of winds) expect(inWindDownWindow(new Date(e.at), 23.5)).toBe(true);
    const bedtimes = ev.filter((e) => e.what === 'fire' && e.name === 'bedtime');
    expect(bedtimes.length).toBe(winds.length);
  });

  it('chimes on the hour, once each hour', () => {
    const chimes = ev.filter((e) => e.what === 'picture' && e.name === 'clock');
    const hours = chimes.map((e) => new Date(e.at));
    for (const d of hours) expect(d.getMinutes()).toBe(0);
    expect(new Set(chimes.map((e) => Math.floor(e.at / HOUR))).size).toBe(chimes.length);
    expect(chimes.length).toBeGreaterThan(7 * 12);
  });

  it('leaves the pet standing, idle and in range', () => {
    const { b, P } = r.pet;
    r.live(60);
    expect(b.life.busy).toBe(false);
    expect(b.state.act).toBe('idle');
    expect(P.x).toBeGreaterThanOrEqual(P.lo - 1);
    expect(P.x).toBeLessThanOrEqual(P.hi + 1);
  });
});

describe('special days', () => {
  it('fill the placeholders in the day\'s own message, and in the stand-in for none', () => {
    const r = createRhythmPet(local(3, 4, 9), (cfg) => {
      cfg.owner = 'Mia';
      cfg.dates = [
        { label: 'Happy anniversary, {owner}! <3', m: 3, d: 5 },
        { label: '', m: 3, d: 5 },
      ];
    });
    r.live(10);
    const shown: string[] = [];
    const show = r.pet.view.show.bind(r.pet.view);
    r.pet.view.show = (c) => {
      shown.push(c.words);
      show(c);
    };
    r.visit(local(3, 5, 9), 40);
    expect(shown).toEqual(expect.arrayContaining(['Happy anniversary, Mia! <3', 'happy day, Mia!']));
    expect(shown.join()).not.toContain('{owner}');
  });
});

describe('the night key', () => {
  it('after "good night" no wind-down for the rest of that night; the next night it comes back', () => {
    const r = createRhythmPet(local(3, 5, 9));
    r.live(10);
    r.visit(local(3, 5, 23, 40));
    expect(r.pet.b.state.windDown).toBe(true);
    expect(r.pet.b.life.scene).toBe('winddown');
    r.rhythm.goodNight();
    // The wind-down ends at once and the good night plays in its place.
    expect(r.pet.b.life.scene).toBe('goodnight');
    expect(r.pet.b.state.windDown).toBe(false);
    expect(r.pet.b.state.cushion).toBe(false);
    r.live(1);
    expect(r.pet.b.state.capT).toBeGreaterThan(7 * 3600);
    expect(r.pet.b.state.mood).toBe('sleepy');
    r.live(5);
    expect(r.pet.b.life.scene).toBe('');
    expect(r.pet.emotes).toContain('moon');
    r.events.length = 0;
    for (const [h, d] of [[0, 6], [2, 6], [5, 6]] as const) r.visit(local(3, d, h, 15), 40);
    expect(r.events.filter((e) => e.name === 'winddown')).toEqual([]);
    expect(r.pet.b.state.windDown).toBe(false);
    r.visit(local(3, 6, 23, 45), 40);
    expect(r.events.filter((e) => e.name === 'winddown')).toHaveLength(1);
  });

  it('with wind-down off, says "lateNight" once between 00:30 and 03:59', () => {
    const r = createRhythmPet(local(3, 5, 9), (cfg) => {
      cfg.personality.windDown = false;
    });
    r.live(10);
    for (let m = 0; m < 5 * 60; m += 10) r.visit(local(3, 6, 0, m), 10);
    const late = r.events.filter((e) => e.name === 'lateNight');
    expect(late).toHaveLength(1);
    expect(late[0]!.at).toBeGreaterThanOrEqual(local(3, 6, 0, 30));
    expect(r.events.filter((e) => e.name === 'winddown')).toEqual([]);
  });
});

describe('check-ins and gift letters', () => {
  it('a check-in answer is taken once a day; sad gets a hug', () => {
    const r = createRhythmPet(local(3, 5, 9), (cfg) => {
      cfg.care.checkin = true;
    });
    r.live(10);
    r.visit(local(3, 5, 12), 1);
    r.pet.offers.offer('checkin');
    const buttons = r.pet.view.content!.buttons;
    expect(r.pet.view.content!.words).toBe('how are you today?');
    expect(buttons.map((x) => x.label)).toEqual(['😄', '🥰', '😴', '😣', '😢']);
    buttons[4]!.run();
    expect(r.pet.b.stored['checkin']).toBe(new Date(local(3, 5)).toDateString());
    expect(r.pet.b.state.offer).toBeNull();
    expect(r.pet.b.state.mood).toBe('love');
    expect(r.pet.view.content!.words).toBe('I’m right here ♥');
  });

  it('the first letter comes 50 s after the introduction; how it ends sets the next time', () => {
    const r = createRhythmPet(local(3, 5, 9), (cfg) => {
      cfg.care.giftLetters = true;
      cfg.notes = ['Dear {owner}, meet {name}! From {giver} <3', 'second', 'third'];
      cfg.owner = 'Mia';
      cfg.name = 'Pip';
      cfg.giver = 'Bo';
      cfg.giftFrom = 'Ann';
    });
    r.live(10);
    r.live(60);
    const offered = r.events.filter((e) => e.what === 'offer');
    expect(offered.map((e) => e.name)).toEqual(['note']);
    expect(r.pet.view.content!.words).toBe('a note for you, Mia! tap me');
    r.pet.offers.open();
    expect(r.pet.view.content!.head).toBe('Gift letter');
    // "{giver}" is the gift's signer, not the partner; the signature follows on its own line.
    expect(r.pet.view.content!.words).toBe('Dear Mia, meet Pip! From Ann <3\nAnn');
    expect(r.pet.b.state.flowerT).toBeGreaterThan(800);
    const opened = r.clock.now();
    expect(r.pet.b.stored['noteAt']).toBe(opened);
    r.live(600);
    expect(r.events.filter((e) => e.what === 'offer')).toHaveLength(1);
    r.visit(opened + 121 * 60_000, 30);
    expect(r.events.filter((e) => e.what === 'offer')).toHaveLength(2);
    r.pet.offers.brushOff();
    expect(r.pet.b.stored['noteAt']).toBe(r.clock.now() - 90 * 60_000);
  });
});
