import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTestPet } from '../testing/behaviourFakes';
import { SceneRig } from '../testing/sceneRig';
import { createTalkingPet } from '../testing/talkingPet';
import { petStep } from '../pet/step';
import { ACTIVITIES, PET_BOX_WIDTH } from '../../shared';
import { LIFE_SCENES, PLAY_SCENES, petsToMakeUp, weighPlay } from '.';
import type { PetContext } from '../behaviour/types';

const DAY = 86_400_000;

function pet(seed: number, start = new Date(2024, 2, 4, 10, 0).getTime()) {
  const clock = new FakeClock(start);
  const rig = new SceneRig();
  const t = createTalkingPet({ clock, random: seededRandom(seed), store: new MemoryStorage(), rig, deps: { modules: [PLAY_SCENES] } });
  const run = (seconds: number, each?: () => void) => {
    for (let i = 0; i < seconds * 10; i++) {
      t.run(0.1, 0.1);
      each?.();
    }
  };
  // Keep the owner about, far off, so the pet stays awake and nothing it does is cut short.
  const nudge = () => {
    if (t.b.state.still > 20) t.P.pointNear(1500 + t.b.random() * 200, -300);
  };
  return { ...t, rig, clock, run, nudge, frames: t.run };
}

/** What a scene needs to have something to do. */
const SETUP: Record<string, (p: ReturnType<typeof pet>) => void> = {
  remember: (p) => {
    p.b.mem.gift('flower');
    p.b.mem.gift('flower');
    p.clock.advance(4 * DAY);
  },
  cooldown: (p) => {
    p.b.state.crossUntil = p.clock.now() + 25_000;
  },
  sulk: (p) => {
    p.b.state.ignored = 2400;
  },
};

describe('every everyday scene', () => {
  it.each(Object.keys(LIFE_SCENES))('%s runs to its end and leaves the pet as it found it', (name) => {
    const p = pet(name.length * 7 + 3);
    const { b, P, rig, run, nudge } = p;
    SETUP[name]?.(p);
    expect(b.life.start(name)).toBe(true);
    let ran = 0;
    while (b.life.scene === name && ran < 15 * 60) {
      run(1, nudge);
      ran++;
    }
    expect(b.life.scene, 'still running after 15 min').not.toBe(name);
    // The clean-up may walk the pet back into its range; let it.
    for (let i = 0; i < 50 && b.state.walk !== 0 && !b.life.busy; i++) run(0.1);
    const S = b.state;
    expect(S.act).toBe(name === 'nap' ? 'sleep' : 'idle');
    expect(P.x).toBeGreaterThanOrEqual(P.lo - 1);
    expect(P.x).toBeLessThanOrEqual(P.hi + 1);
    if (b.life.busy) return; // the next scene is on; what is out is its own
    expect([...rig.shown]).toEqual([]);
    expect(rig.held).toBeNull();
    expect(rig.props.get('laptop')?.shut ?? 0).toBe(0);
    expect(rig.props.get('butterfly')?.landed ?? false).toBe(false);
    expect(Object.values(S.want).every((v) => v === 0)).toBe(true);
    expect(S.look).toBeNull();
    expect(S.sulk).toBe(0);
    expect(b.picture).toBeNull();
    expect(S.moodT).toBeLessThanOrEqual(50);
  });

  it('a reaction card naming any of the nine activities starts that scene', () => {
    for (const name of ACTIVITIES) {
      const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
      const t = createTalkingPet({ clock, random: seededRandom(1), store: new MemoryStorage(), cards: [{ when: 'poke', do: name, mood: '', say: '', emote: '' }] });
      t.run(0.2);
      t.tap('belly');
      expect(t.b.life.scene, name).toBe(name);
    }
  });

  it('props come out while the scene needs them', () => {
    const cases: Array<[string, (r: SceneRig) => boolean]> = [
      ['busy', (r) => r.shown.has('laptop') && r.props.get('laptop')!.shut === 0],
      ['love', (r) => r.shown.has('heart')],
      ['umbrella', (r) => r.shown.has('umbrella')],
      ['coin', (r) => r.held === '🪙'],
    ];
    for (const [name, seen] of cases) {
      const { b, rig, run } = pet(3);
      b.life.start(name);
      let saw = false;
      run(20, () => {
        if (b.life.scene === name && seen(rig)) saw = true;
      });
      expect(saw, name).toBe(true);
    }
  });

  it('the lid scene shuts the lid on the pet and opens it again before putting it away', () => {
    const { b, rig, run, chirps } = pet(4);
    b.life.start('lid');
    const lids: number[] = [];
    run(20, () => {
      if (b.life.scene === 'lid' && rig.shown.has('laptop')) lids.push(rig.props.get('laptop')!.shut);
    });
    expect(lids[0]).toBe(0);
    expect(lids).toContain(1);
    expect(lids[lids.length - 1]).toBe(0);
    expect(rig.emitted).toContain('bang');
    expect(chirps).toEqual([]);
  });

  it('a clean-up after a scene closed mid-way puts the laptop away open and lets the butterfly go', () => {
    const { b, rig, run } = pet(5);
    b.life.start('lid');
    run(12, () => {
      if (rig.props.get('laptop')?.shut === 1 && b.life.busy) b.life.stop();
    });
    rig.prop('butterfly').landed = true;
    rig.prop('butterfly').perch = 2;
    b.life.start('fidget');
    b.life.stop();
    expect(rig.shown.has('laptop')).toBe(false);
    expect(rig.props.get('laptop')!.shut).toBe(0);
    expect(rig.props.get('butterfly')!.landed).toBe(false);
    expect(rig.props.get('butterfly')!.perch).toBe(0);
  });

  it('the shooting star shows stars on the face and is remembered, the coin is counted and kept', () => {
    const { b, run } = pet(6, new Date(2024, 2, 4, 21, 0).getTime());
    const pictures: string[] = [];
    const show = b.ctx.show.bind(b.ctx);
    b.ctx.show = (pic, s, arg) => {
      if (pic) pictures.push(pic);
      show(pic, s, arg);
    };
    b.life.start('star');
    run(15);
    expect(pictures).toContain('stars');
    expect(b.mem.rare('star', 20)).toBe(false);
    b.life.start('coin');
    run(15);
    b.life.start('coin');
    run(15);
    expect(b.stored['coins']).toBe(2);
    expect(b.mem.rare('coin', 20)).toBe(false);
  });

  it('remember holds the favourite gift up with its giver', () => {
    const { b, rig, run, view, cfg } = pet(7);
    cfg.personality.chatty = 1;
    cfg.giver = 'Sam';
    b.mem.gift('chocolate');
    b.mem.gift('chocolate');
    p7advance(b, 4);
    b.life.start('remember');
    let words = '';
    run(10, () => {
      if (view.content) words = view.content.words;
    });
    expect(rig.holds).toContain('🍫');
    expect(words).toBe('remember this one? from Sam ♥');
  });
});

/** Moves the pet's clock on by whole days (the memory reads the same clock). */
function p7advance(b: { clock: { now(): number } }, days: number): void {
  (b.clock as FakeClock).advance(days * DAY);
}

describe('sulking', () => {
  it.each([
    [0, 2],
    [1200, 3],
    [3600, 4],
    [36000, 4],
  ])('ignored %i s needs %i pets', (ignored, pets) => {
    expect(petsToMakeUp(ignored)).toBe(pets);
    const { b, run } = pet(8);
    b.state.ignored = ignored;
    b.life.start('sulk');
    run(0.3);
    expect(b.state.sulk).toBe(pets);
  });

  const stroke = (p: ReturnType<typeof pet>) => {
    p.b.state.rub = 10_000;
    p.run(1);
  };

  it('made up by pets: love, "…one more cuddle? ♥" and hearts; pokes meanwhile get a grumble, presses no cuddle', () => {
    const p = pet(9);
    const { b, view, run } = p;
    b.life.start('sulk');
    run(0.5);
    expect(view.content?.words).toBe('hmph.');
    p.tap('face');
    expect(['hmph!', '…', 'not talking to you.']).toContain(view.content?.words);
    expect(b.state.sulk).toBe(2);
    // Nor will it be cuddled out of it.
    p.tap('belly', 700);
    expect(b.state.cuddle).toBe(false);
    expect(b.life.scene).toBe('sulk');
    stroke(p);
    expect(b.state.sulk).toBe(1);
    expect(b.life.scene).toBe('sulk');
    stroke(p);
    let said = '';
    run(8, () => {
      if (view.content) said = view.content.words;
      if (b.state.mood === 'love') said ||= 'love';
    });
    expect(said).toBe('…one more cuddle? ♥');
    expect(b.life.need.social).toBeLessThan(0.01);
  });

  it('not made up: the sprout comes and goes, the sulk ends content with social 0.25', () => {
    const { b, rig, run } = pet(10);
    b.life.start('sulk');
    let sprout = false;
    let bloomed = 0;
    const moods = new Set<string>();
    run(90, () => {
      if (b.life.scene !== 'sulk') return;
      if (rig.shown.has('sprout')) sprout = true;
      bloomed = Math.max(bloomed, rig.props.get('sprout')?.bloom?.scale.x ?? 0);
      moods.add(b.state.mood);
    });
    expect(b.life.scene).not.toBe('sulk');
    expect(sprout).toBe(true);
    expect(bloomed).toBe(1);
    expect([...moods]).toEqual(expect.arrayContaining(['pout', 'curious', 'content']));
    expect(b.life.need.social).toBeCloseTo(0.25, 1);
  });
});

describe('everyday scenes', () => {
  it('a settled pet explores only around its home, in one short trip', () => {
    for (const seed of [1, 2, 3, 4]) {
      const { b, P, clock, run, nudge } = pet(seed);
      clock.advance(31 * 60_000);
      const home = b.mem.home()!;
      b.life.start('explore');
      let far = 0;
      let walks = 0;
      let walking = false;
      run(60, () => {
        nudge();
        if (b.life.scene !== 'explore') return;
        far = Math.max(far, Math.abs(P.x - home));
        if (b.state.walk !== 0 && !walking) walks++;
        walking = b.state.walk !== 0;
      });
      expect(far).toBeLessThanOrEqual(161);
      expect(walks).toBeLessThanOrEqual(1);
    }
  });

  it('peekaboo hides off-screen past a near end, ducks mid-screen and on a window top', () => {
    const cases: Array<[string, number, boolean, 'right' | 'left' | 'duck']> = [
      ['near the right end', 1800 - 300, false, 'right'],
      ['near the left end', 100 + 200, false, 'left'],
      ['mid-screen', 950, false, 'duck'],
      ['on a window top near an end', 1800 - 100, true, 'duck'],
    ];
    for (const [what, x, perched, expected] of cases) {
      const { b, P, run, cfg } = pet(11);
      const pw = PET_BOX_WIDTH * cfg.size;
      P.x = x;
      P.perched = perched;
      b.life.start('peekaboo');
      let hi = -Infinity;
      let lo = Infinity;
      let duck = 0;
      run(25, () => {
        if (b.life.scene !== 'peekaboo') return;
        hi = Math.max(hi, P.x);
        lo = Math.min(lo, P.x);
        duck = Math.max(duck, b.state.want.duck);
      });
      if (expected === 'right') expect(hi, what).toBeGreaterThan(P.hi + 0.7 * pw);
      if (expected === 'left') expect(lo, what).toBeLessThan(P.lo - 0.7 * pw);
      if (expected === 'duck') {
        expect(duck, what).toBe(0.72);
        expect(hi - lo, what).toBe(0);
      }
      expect(P.x, what).toBeGreaterThanOrEqual(P.lo - 1);
      expect(P.x, what).toBeLessThanOrEqual(P.hi + 1);
    }
  });

  it('a nap walks to the nearer end, then sleeps for minutes', () => {
    const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
    const t = createTestPet({ clock, random: seededRandom(5), store: new MemoryStorage() });
    const { b, P } = t;
    P.x = 300;
    b.life.start('nap');
    let slept = 0;
    let bedX = NaN;
    for (let i = 0; i < 12 * 60 * 10; i++) {
      clock.advance(100);
      petStep(b, 0.1, clock.now() / 1000);
      if (b.state.act === 'sleep' && Number.isNaN(bedX)) bedX = P.x;
      if (b.state.still > 20) P.pointNear(1500 + b.random() * 200, -300);
      if (b.state.act === 'sleep') slept += 0.1;
    }
    expect(bedX).toBeLessThanOrEqual(P.lo + 51);
    expect(slept).toBeGreaterThan(4 * 60 - 1);
    expect(slept).toBeLessThan(9 * 60 + 5);
  });

  it('zoomies dash both ways inside the range and end dizzy then happy', () => {
    const { b, P, run, nudge } = pet(6);
    b.life.start('zoomies');
    const xs: number[] = [];
    const moods = new Set<string>();
    run(30, () => {
      nudge();
      if (b.life.scene === 'zoomies') {
        xs.push(P.x);
        moods.add(b.state.mood);
      }
    });
    expect(Math.max(...xs) - Math.min(...xs)).toBeGreaterThan(150);
    expect(Math.min(...xs)).toBeGreaterThanOrEqual(P.lo);
    expect(Math.max(...xs)).toBeLessThanOrEqual(P.hi);
    expect([...moods]).toEqual(expect.arrayContaining(['joy', 'dizzy']));
  });
});

describe('the play weights', () => {
  const ctx = (o: { hour: number; mode?: string; weather?: string; fav?: boolean; rare?: boolean }): PetContext =>
    ({
      mode: () => o.mode ?? '',
      hour: () => o.hour,
      weather: () => (o.weather ? { w: o.weather, c: 10, day: true, at: 0 } : null),
      mem: { rare: () => o.rare ?? true, favouriteGift: () => (o.fav ? 'flower' : null) },
    }) as unknown as PetContext;
  it.each([
    ['midday', { hour: 12 }, { ball: 0.12, hide: 0.08, lid: 0.06, bubblepoke: 0.05, star: 0, umbrella: 0, remember: 0 }],
    ['evening', { hour: 21 }, { ball: 0, hide: 0, lid: 0, star: 0.006, leaf: 0.003, coin: 0.004 }],
    ['quiet mode, rain', { hour: 12, mode: 'quiet', weather: 'rain' }, { bubblepoke: 0, umbrella: 0.6 }],
    ['storm at night', { hour: 2, weather: 'storm' }, { umbrella: 0.6, star: 0.006 }],
    ['a favourite gift', { hour: 12, fav: true }, { remember: 0.15 }],
    ['all happened lately', { hour: 22, fav: true, rare: false }, { star: 0, leaf: 0, coin: 0, remember: 0 }],
  ] as const)('%s', (_what, o, expected) => {
    const w: Record<string, number> = {};
    weighPlay(ctx(o), w);
    expect(w).toMatchObject(expected);
  });

  it('the scheduler picks them: the umbrella comes out on a rainy afternoon', () => {
    const p = pet(12, new Date(2024, 2, 4, 13, 0).getTime());
    const { b, nudge } = p;
    b.ctx.weather = () => ({ w: 'rain', c: 9, day: true, at: 0 });
    const started = new Set<string>();
    // Two hours in frames of 0.2 s; the owner stays about and touches the pet
    // now and then, so it neither sleeps nor settles.
    for (let i = 0; i < 2 * 3600 * 5; i++) {
      p.frames(0.2, 0.2);
      if (b.state.act === 'sleep') b.setAct('idle');
      if (i % 3000 === 0) b.state.touchAt = b.clock.now();
      nudge();
      if (b.life.scene) started.add(b.life.scene);
    }
    expect(started.has('umbrella')).toBe(true);
  });

  it('a focus session leaves every play weight alone', () => {
    const w: Record<string, number> = { ball: 1 };
    weighPlay(ctx({ hour: 12, mode: 'focus' }), w);
    expect(w).toEqual({ ball: 1 });
  });
});
