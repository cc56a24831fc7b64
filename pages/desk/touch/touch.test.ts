import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import type { ReactionCard } from '../../shared';
import type { SceneContext } from '../behaviour/types';
import type { Scene } from '../life/life';
import { createTalkingPet } from '../testing/talkingPet';

const card = (when: ReactionCard['when'], say = '', mood: ReactionCard['mood'] = '', what: ReactionCard['do'] = ''): ReactionCard => ({
  when,
  do: what,
  mood,
  say,
  emote: '',
});

function newPet(opts: { sulk?: boolean; cards?: ReactionCard[]; scenes?: Record<string, Scene<SceneContext>> } = {}) {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  const fired: string[] = [];
  const pet = createTalkingPet({
    clock,
    random: seededRandom(3),
    store: new MemoryStorage(),
    chatty: 1,
    cards: opts.cards ?? [card('pokeMany', 'eep! too many boops!'), card('poke', 'boop!')],
    ...(opts.sulk === undefined ? {} : { sulk: opts.sulk }),
    deps: { scenes: opts.scenes ?? {} },
  });
  const fire = pet.b.ctx.fire;
  pet.b.ctx.fire = (t, always) => {
    fired.push(t);
    return fire(t, always);
  };
  // Start with nothing running and the pet at rest.
  pet.run(0.1);
  return { clock, pet, fired };
}

describe('touch timing', () => {
  it.each([
    // held ms, poke, cuddle began
    [120, true, false],
    [399, true, false],
    [401, false, true],
    [2500, false, true],
  ])('a press released after %i ms: poke %s, cuddle %s', (ms, poke, cuddled) => {
    const { pet, fired } = newPet();
    let cuddle = false;
    const t = pet.touch;
    t.press({ part: 'belly', x: 5, y: 0, time: 0 }, { ...pet.P.abs });
    // 1 ms frames so the release lands exactly where the table says.
    for (let i = 0; i < ms; i++) {
      pet.run(0.001, 0.001);
      cuddle ||= pet.b.state.cuddle;
    }
    t.release('up');
    pet.run(0.05);
    expect(fired.includes('poke')).toBe(poke);
    expect(cuddle).toBe(cuddled);
    expect(pet.b.state.cuddle).toBe(false);
    // A tap or a cuddle puts the pet back; it never falls.
    expect(pet.P.falling).toBe(false);
    if (cuddled) expect(pet.b.state.mood).toBe('love');
  });

  it('picks the pet up once the cursor travels past the drag threshold', () => {
    const { pet, fired } = newPet();
    pet.touch.press({ part: 'belly', x: 5, y: 0, time: 0 }, { ...pet.P.abs });
    pet.run(0.05);
    expect(pet.b.state.act).toBe('idle');
    pet.P.pointAt(pet.P.abs.x + 11, pet.P.abs.y);
    pet.run(0.05);
    expect([pet.b.state.act, pet.b.state.mood, pet.b.state.carried]).toEqual(['held', 'surprised', true]);
    expect(fired).toContain('pickup');
    expect(pet.chirps).toContain('whee');
    pet.touch.release('up');
    expect(pet.P.falling).toBe(true);
    pet.run(0.05);
    expect([pet.b.state.act, pet.b.state.mood]).toEqual(['fall', 'worried']);
    expect(fired).not.toContain('poke');
  });

  it('five pokes in 4 s fire "pokeMany" and show its words', () => {
    const { pet, fired } = newPet();
    for (let i = 0; i < 5; i++) {
      pet.tap('belly');
      pet.run(0.6);
    }
    expect(fired.filter((f) => f === 'pokeMany')).toHaveLength(1);
    expect(pet.view.content?.words).toBe('eep! too many boops!');
    expect(pet.b.mem.day().pokes).toBe(5);
  });

  it.each([
    [true, true],
    [false, false],
  ])('three more pokes within 8 s make the pet cross only with sulking allowed (%s)', (sulk, cross) => {
    const { pet, fired } = newPet({ sulk });
    for (let i = 0; i < 5; i++) {
      pet.tap('belly');
      pet.run(0.6);
    }
    // Let the many-pokes reaction play out, still inside the 8 s warning.
    pet.run(2);
    for (let i = 0; i < 3; i++) {
      pet.tap('belly');
      pet.run(0.5);
    }
    expect(fired.includes('cross')).toBe(cross);
    expect(pet.b.ctx.serious()).toBe(cross);
    if (!cross) expect(fired.filter((f) => f === 'poke').length).toBeGreaterThanOrEqual(3);
  });

  it('a pending poke does nothing while a sealed whisper is offered', () => {
    const { pet, fired } = newPet();
    pet.b.ctx.sealedWhisper = () => true;
    pet.b.state.offer = { kind: 'note', t: 0, again: false };
    pet.tap('face');
    expect(fired).toEqual([]);
    expect(pet.b.mem.day().pokes).toBeUndefined();
  });
});

describe('landings', () => {
  function drop(pet: ReturnType<typeof newPet>['pet'], speed: number) {
    pet.b.state.carried = true;
    pet.P.grab();
    pet.P.release(false);
    pet.run(0.05);
    pet.P.land(speed);
    pet.run(0.8);
  }

  it('two hard drops within 90 s make the pet cross; a soft landing between resets the count', () => {
    const { pet, fired } = newPet({ sulk: true });
    drop(pet, 1800);
    expect(pet.chirps).toContain('oof');
    expect(fired).toContain('landHard');
    drop(pet, 400);
    expect(fired).toContain('land');
    drop(pet, 1800);
    expect(fired).not.toContain('cross');
    pet.run(20);
    drop(pet, 1800);
    expect(fired).toContain('cross');
    expect(pet.b.state.hardDrops).toEqual([]);
  });

  it('a carried pet dropped on the floor takes the drop point as home; on a window it keeps its home', () => {
    const { pet } = newPet();
    const home = pet.b.mem.home();
    pet.P.x = 1500;
    pet.b.state.carried = true;
    pet.P.land(500, true);
    expect(pet.b.mem.home()).toBe(home);
    pet.b.state.carried = true;
    pet.P.land(500, false);
    expect(pet.b.mem.home()).toBe(1500);
  });

  it('a slip fires "slip" always; without a card the pet looks worried', () => {
    const { pet, fired } = newPet({ cards: [] });
    pet.P.onSlip!();
    expect(fired).toEqual(['slip']);
    expect([pet.b.state.mood, pet.b.state.moodT]).toEqual(['worried', 0]);
  });
});

describe('petting', () => {
  /** Rubs across the pet in samples `step` px apart, 30 ms apart, for `n` samples. */
  function rub({ pet, clock }: ReturnType<typeof newPet>, step: number, n: number) {
    let x = -100;
    for (let i = 0; i < n; i++) {
      pet.touch.rub({ part: 'face', x, y: 0, time: clock.now() });
      x = x > 100 ? -100 : x + step;
      pet.run(0.03, 0.03);
    }
  }

  it('rubbing pets the pet and counts pats; a jump of more than 72 px per sample never does', () => {
    const one = newPet({ cards: [card('pet', 'that feels nice…', 'content')] });
    const { pet, fired } = one;
    pet.P.over = true;
    rub(one, 30, 200);
    expect(fired).toContain('pet');
    expect(pet.chirps).toContain('pet');
    const pats = pet.b.stored['pats'] as number;
    expect(pats).toBeGreaterThan(0);
    expect(pet.b.mem.day().pats).toBe(pats);

    const two = newPet({ cards: [card('pet', 'that feels nice…', 'content')] });
    const other = two.pet;
    other.P.over = true;
    // Each jump is 73 px after dividing by the pet's size.
    rub(two, 73 * other.cfg.size + 0.01, 400);
    expect(other.b.stored['pats']).toBe(0);
    expect(other.b.state.rub).toBe(0);
  });
});

describe('cursor reactions', () => {
  it('a cursor shaken at the pet fires "shake", at most once in 12 s', () => {
    const { pet, fired } = newPet({ cards: [card('shake', 'you are making me dizzy!')] });
    pet.run(3);
    for (let i = 0; i < 40; i++) {
      pet.P.pointNear(i % 2 === 0 ? -120 : 120, -50);
      pet.run(0.1);
    }
    expect(fired.filter((f) => f === 'shake')).toHaveLength(1);
  });
});

describe('toys in play', () => {
  it('a tap on the butterfly while its scene runs sits it on the pet\'s hand instead of poking', () => {
    const { pet, fired } = newPet({
      // Stands in for the butterfly scene: it only has to be running.
      scenes: {
        *butterfly() {
          for (;;) yield 1;
        },
      },
    });
    pet.b.life.start('butterfly');
    pet.touch.press({ part: 'butterfly', x: 20, y: -40, time: 0 }, { ...pet.P.abs });
    expect(pet.b.perchT).toBe(2.35);
    expect([pet.b.state.mood, pet.P.held]).toEqual(['happy', false]);
    expect(pet.chirps).toEqual(['happy']);
    pet.run(0.2);
    expect(fired).not.toContain('poke');
  });
});

describe('the heartbeat', () => {
  it('cuddling 2 s sends it, again every 4 s, and stops it on release; never without a partner online', () => {
    for (const online of [true, false]) {
      const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
      const beats: boolean[] = [];
      const pet = createTalkingPet({
        clock,
        random: seededRandom(3),
        store: new MemoryStorage(),
        cards: [],
        deps: { scenes: {} },
        touch: { beat: (on) => (beats.push(on), true), canBeat: () => online },
      });
      pet.run(0.1);
      pet.touch.press({ part: 'heart', x: 0, y: 0, time: 0 }, { ...pet.P.abs });
      pet.run(1.9);
      expect(beats).toEqual([]);
      pet.run(0.2);
      pet.run(4.1);
      expect(pet.b.state.cuddle).toBe(true);
      pet.touch.release('up');
      expect(beats).toEqual(online ? [true, true, false] : []);
      expect(pet.b.state.beating).toBe(false);
    }
  });
});

