import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { normaliseReminder, type ReactionCard } from '../../shared';
import { createChirps, type AudioContextLike } from './chirps';
import { isLongText, sayDuration } from './speech';
import { createTalkingPet } from '../testing/talkingPet';

const card = (when: ReactionCard['when'], say: string, mood: ReactionCard['mood'] = '', what: ReactionCard['do'] = ''): ReactionCard => ({
  when,
  do: what,
  mood,
  say,
  emote: '',
});

function newPet(o: { cards?: ReactionCard[]; random?: () => number } = {}) {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  const pet = createTalkingPet({
    clock,
    random: o.random ?? seededRandom(5),
    store: new MemoryStorage(),
    chatty: 1,
    cards: o.cards ?? [],
    deps: { scenes: {} },
  });
  pet.run(0.1);
  return { clock, pet };
}

describe('how long a line stays', () => {
  it.each([
    ['x'.repeat(150), 12.65, true],
    ['x'.repeat(10), 2.6, false],
    ['one\ntwo\nthree\nfour\nfive', 3.125, true],
    ['one\ntwo\nthree\nfour', 2.75, false],
  ])('%#: %s', (text, seconds, long) => {
    expect(sayDuration(text)).toBeCloseTo(seconds, 5);
    expect(isLongText(text)).toBe(long);
  });

  it('hushes when the time is up, but not while the cursor is on an asking bubble', () => {
    const { pet } = newPet();
    pet.b.state.directT = 5;
    expect(pet.speech.say('hello there')).toBe(true);
    pet.run(2.5);
    expect(pet.speech.shown).toBe(true);
    pet.run(0.2);
    expect(pet.speech.shown).toBe(false);

    pet.speech.say('pick one', 1, { asking: true, buttons: [['ok', () => {}]] });
    pet.P.nearControl = true;
    pet.run(3);
    expect(pet.speech.shown).toBe(true);
    pet.P.nearControl = false;
    pet.run(1.1);
    expect(pet.speech.shown).toBe(false);
  });
});

describe('when a bubble is refused', () => {
  it.each([
    // name, set-up, options, shown
    ['plain chatter in do-not-disturb', { dnd: true }, {}, false],
    ['an offer\'s asking bubble in do-not-disturb', { dnd: true }, { asking: true, force: true }, true],
    ['an asking bubble from the menu in do-not-disturb', { dnd: true, directT: 2 }, { asking: true }, true],
    ['a partner bubble in do-not-disturb', { dnd: true }, { partner: true, asking: true }, false],
    ['a plain line during a call', { call: true, directT: 2 }, {}, false],
    ['a partner line during a call', { call: true }, { partner: true }, true],
    ['a line while tucked', { tucked: true, directT: 2 }, { force: true }, false],
    ['a plain line in quiet mode', { quietUntil: Infinity }, {}, false],
    ['a line in quiet mode right after a touch', { quietUntil: Infinity, directT: 2 }, {}, true],
  ] as const)('%s', (_name, state, opts, shown) => {
    const { pet } = newPet();
    Object.assign(pet.b.state, state);
    expect(pet.speech.say('hi {owner}', undefined, opts)).toBe(shown);
    expect(pet.speech.shown).toBe(shown);
  });

  it('keeps a partner bubble against a plain line, and an open reply box against both', () => {
    const { pet } = newPet();
    pet.speech.say('from them', undefined, { partner: true });
    expect(pet.speech.say('me me', undefined, {})).toBe(false);
    expect(pet.speech.words).toBe('from them');
    pet.b.ui.replyOpen = true;
    expect(pet.speech.say('again', undefined, { partner: true })).toBe(false);
    expect(pet.speech.say('Reply queued', 1.2, { partner: true, force: true, replaceInput: true })).toBe(true);
  });

  it('fills placeholders in pet lines, and shows the owner\'s own words literally', () => {
    const { pet } = newPet();
    pet.cfg.owner = 'Sam';
    pet.b.state.directT = 2;
    pet.speech.say('hi {owner}, I am {name}');
    expect(pet.speech.words).toBe('hi Sam, I am Nibbo');
    pet.speech.say('call {owner} <b>now</b>', undefined, { literal: true });
    expect(pet.view.content?.words).toBe('call {owner} <b>now</b>');
  });
});

describe('background chatter', () => {
  it('speaks at most once in 45 s', () => {
    const { pet } = newPet();
    let said = 0;
    for (let i = 0; i < 100; i++) {
      if (pet.speech.backgroundChat('la la')) said++;
      pet.run(1, 0.2);
    }
    // 100 s: at 0, 45 and 90.
    expect(said).toBe(3);
  });
});

describe('reaction dispatch', () => {
  it('picks among the trigger\'s cards by the random source, and plays the chosen one', () => {
    const cards = [card('pet', 'one', 'happy'), card('hover', 'elsewhere'), card('pet', 'two', 'love'), card('pet', 'three', 'shy')];
    const chosen: string[] = [];
    for (const r of [0.05, 0.4, 0.9]) {
      // Every draw gives r: the pick, then the chatty draw (always below 1).
      const { pet } = newPet({ cards, random: () => r });
      pet.b.state.directT = 2;
      const c = pet.b.ctx.fire('pet');
      chosen.push(c!.say);
      expect(pet.b.state.mood).toBe(c!.mood);
      expect(pet.speech.words).toBe(c!.say);
    }
    expect(chosen).toEqual(['one', 'two', 'three']);
  });

  it('a trigger without cards returns nothing and changes nothing', () => {
    const { pet } = newPet({ cards: [card('pet', 'x', 'happy')] });
    const before = JSON.stringify({ ...pet.b.state, look: null, timers: pet.b.state.timers.length });
    expect(pet.b.ctx.fire('poke')).toBeNull();
    expect(JSON.stringify({ ...pet.b.state, look: null, timers: pet.b.state.timers.length })).toBe(before);
    expect(pet.view.shows).toBe(0);
  });

  it('a "come" card in quiet mode keeps its mood and words but does not walk', () => {
    const { pet } = newPet({ cards: [card('lonely', 'wait for me!', 'happy', 'come')] });
    pet.b.state.quietUntil = Infinity;
    pet.P.pointNear(900);
    pet.b.ctx.fire('lonely', true);
    expect(pet.b.state.walk).toBe(0);
    expect(pet.b.state.mood).toBe('happy');
    // Quiet mode refuses plain chatter, but an `always` line from a card is said.
    const { pet: loud } = newPet({ cards: [card('lonely', 'wait for me!', 'happy', 'come')] });
    loud.P.pointNear(900);
    loud.b.ctx.fire('lonely', true);
    expect(loud.b.state.walk).toBeCloseTo(520, 5);
  });
});

describe('chirps', () => {
  function recorder() {
    const started: number[] = [];
    const param = { setValueAtTime() {}, linearRampToValueAtTime() {}, exponentialRampToValueAtTime() {} };
    const ctx: AudioContextLike = {
      currentTime: 0,
      state: 'running',
      destination: {},
      resume: () => Promise.resolve(),
      createOscillator: () => ({ type: '', frequency: param, connect() {}, start: (t) => void started.push(t), stop() {} }),
      createGain: () => ({ gain: param, connect() {} }),
    };
    return { ctx, started };
  }

  it('plays two chirps asked for within 0.12 s once, and nothing when not allowed', () => {
    const { ctx, started } = recorder();
    let t = 10;
    let allowed = true;
    const c = createChirps({ context: () => ctx, allowed: () => allowed, volume: () => 0.35, seconds: () => t });
    expect(c.play('poke')).toBe(true);
    t += 0.1;
    expect(c.play('poke')).toBe(false);
    t += 0.05;
    expect(c.play('happy')).toBe(true);
    // poke: one note, happy: two; each note is two oscillators.
    expect(started).toHaveLength(2 + 4);
    allowed = false;
    t += 1;
    expect(c.play('land')).toBe(false);
    const muted = createChirps({ context: () => ctx, allowed: () => true, volume: () => 0, seconds: () => t });
    expect(muted.play('land')).toBe(false);
  });

  it('puts the audio context to rest once the last chirp has faded, and wakes it for the next', () => {
    const { ctx } = recorder();
    let state = 'running';
    let suspends = 0;
    let resumes = 0;
    const live: AudioContextLike = {
      ...ctx,
      get state() {
        return state;
      },
      suspend() {
        suspends++;
        state = 'suspended';
        return Promise.resolve();
      },
      resume() {
        resumes++;
        state = 'running';
        return Promise.resolve();
      },
    };
    const timers: Array<() => void> = [];
    let t = 0;
    const c = createChirps({ context: () => live, allowed: () => true, volume: () => 0.35, seconds: () => t, later: (fn) => void timers.push(fn) });
    c.play('poke');
    t += 0.2;
    c.play('happy');
    // The first chirp's rest is overtaken by the second's.
    timers.shift()!();
    expect(suspends).toBe(0);
    timers.shift()!();
    expect(suspends).toBe(1);
    t += 1;
    c.play('land');
    expect(resumes).toBe(1);
  });
});

describe('offers', () => {
  it('three brush-offs within an hour make the pet cross; the third does not play the "brushed" scene', () => {
    const { pet } = newPet({ cards: [card('cross', 'hmph!', 'cross')] });
    pet.cfg.personality.sulk = true;
    const started: string[] = [];
    const start = pet.b.life.start.bind(pet.b.life);
    pet.b.life.start = (name, arg) => {
      started.push(name);
      return start(name, arg);
    };
    for (let i = 0; i < 3; i++) {
      pet.b.state.quietUntil = 0;
      pet.b.ctx.offer('gift', { emoji: '🌷' });
      expect(pet.speech.words).toBe('partner sent you 🌷! tap me');
      pet.offers.nope();
      pet.run(60, 0.2);
    }
    expect(started).toEqual(['brushed', 'brushed']);
    expect(pet.b.ctx.serious()).toBe(true);
    expect(pet.b.state.brushedAt).toEqual([]);
    expect(pet.b.mem.day().ignores).toBe(3);
  });

  it('a reminder holding "{owner}" and markup is shown exactly as typed', () => {
    const { pet } = newPet();
    pet.b.ctx.offer('rem', { r: normaliseReminder({ id: 'r1', at: 1, text: 'ring {owner} <img src=x onerror=alert(1)>' }) });
    expect(pet.view.content?.words).toBe('⏰ ring {owner} <img src=x onerror=alert(1)>\n(tap me when done)');
    expect(pet.view.content?.asking).toBe(true);
    expect(pet.b.state.sayT).toBe(1e9);
  });
});

describe('the reply box', () => {
  it('sends the typed reply, says why it did not go, and holds off other lines while open', () => {
    const { pet } = newPet();
    const queued: string[] = [];
    let accept = false;
    pet.speech.say('miss you!', 1e9, { kind: 'live', partner: true, literal: true, asking: true, force: true });
    pet.speech.openReply((text) => {
      queued.push(text);
      return accept;
    });
    expect(pet.b.ui.replyOpen).toBe(true);
    expect(pet.speech.say('plain line', 3, { force: true })).toBe(false);
    pet.view.send!('   ');
    expect(queued).toEqual([]);
    pet.view.send!('  see you soon  ');
    expect(pet.view.problem).toBe('Could not queue the reply. Try again.');
    accept = true;
    pet.view.send!('see you soon');
    expect(queued).toEqual(['see you soon', 'see you soon']);
    expect(pet.speech.words).toBe('Reply queued');
    expect(pet.b.ui.replyOpen).toBe(false);
    pet.run(1.3);
    expect(pet.speech.shown).toBe(false);
  });
});

