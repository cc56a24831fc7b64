import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTestPet } from '../testing/behaviourFakes';
import type { SceneContext } from '../behaviour/behaviour';
import type { SceneRun } from './life';
import { baseWeights, drawScene, finishWeights, ACTIVITY_PRESETS } from './choice';
import { petStep } from '../pet/step';

function setup(scenes: Record<string, (sc: SceneContext, arg?: unknown) => SceneRun>) {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  const t = createTestPet({ clock, random: seededRandom(4), store: new MemoryStorage(), deps: { scenes } });
  const step = (n = 1, dt = 0.1) => {
    for (let i = 0; i < n; i++) {
      clock.advance(dt * 1000);
      petStep(t.b, dt, clock.now() / 1000);
    }
  };
  return { ...t, clock, step };
}

describe('the life scheduler', () => {
  it('ends a scene that throws on its first resume, cleans up and waits a new gap', () => {
    const logged: unknown[][] = [];
    const { b, step } = setup({
      // eslint-disable-next-line require-yield
      *broken() {
        throw new Error('boom');
      },
    });
    b.log = (...a) => void logged.push(a);
    (b.life as unknown as { start: (n: string) => boolean }).start('broken');
    b.state.want.sit = 1;
    step(1);
    expect(b.life.busy).toBe(false);
    expect(b.life.previous).toBe('broken');
    expect(b.state.want.sit).toBe(0);
    expect(b.life.gap).toBeGreaterThanOrEqual(8);
  });

  it('starts nothing for an unknown name', () => {
    const { b } = setup({});
    expect(b.life.start('nope')).toBe(false);
    expect(b.life.busy).toBe(false);
  });

  it('asks once, not every frame, for a mode scene it does not know', () => {
    const logged: unknown[][] = [];
    const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
    const log = (...a: unknown[]) => void logged.push(a);
    const { b } = createTestPet({ clock, random: seededRandom(4), store: new MemoryStorage(), deps: { scenes: {}, log } });
    b.state.dnd = true;
    for (let i = 0; i < 20; i++) {
      clock.advance(100);
      petStep(b, 0.1, clock.now() / 1000);
    }
    expect(logged).toEqual([['scene', 'nest', 'unknown scene']]);
    expect(b.life.busy).toBe(false);
  });

  it('waits on seconds and on predicates, and defers a stop asked from inside the scene', () => {
    const trail: string[] = [];
    let gate = false;
    const { b, step } = setup({
      *script(sc) {
        trail.push('a');
        yield 0.5;
        trail.push('b');
        yield () => gate;
        trail.push('c');
        sc.c.state.act = 'idle';
        b.setAct('sleep');
        trail.push('after stop');
        yield 10;
        trail.push('never');
      },
    });
    b.life.start('script');
    step(1);
    expect(trail).toEqual(['a']);
    step(4);
    expect(trail).toEqual(['a']);
    step(2);
    expect(trail).toEqual(['a', 'b']);
    step(3);
    expect(trail).toEqual(['a', 'b']);
    gate = true;
    step(1);
    expect(trail).toEqual(['a', 'b', 'c', 'after stop']);
    expect(b.life.busy).toBe(false);
  });

  it('rests a scene after it starts and never picks the previous one twice, except fidget', () => {
    const w: Record<string, number> = { fidget: 3, explore: 2, watch: 1 };
    finishWeights(w, {
      preset: ACTIVITY_PRESETS.balanced!,
      settled: false,
      fromHome: null,
      sinceWayMin: 99,
      stay: false,
      resting: (s) => s === 'watch',
      previous: 'explore',
    });
    expect(w).toEqual({ fidget: 3, explore: 0, watch: 0, home: 0 });
    const w2: Record<string, number> = { fidget: 3 };
    finishWeights(w2, {
      preset: ACTIVITY_PRESETS.balanced!,
      settled: false,
      fromHome: null,
      sinceWayMin: 99,
      stay: false,
      resting: () => false,
      previous: 'fidget',
    });
    expect(w2.fidget).toBe(3);
  });

  it('weighs scenes by needs, presence and the settled rules', () => {
    const facts = {
      need: { energy: 0.2, social: 0.5, curious: 0.5 },
      hour: 10,
      still: 5,
      dist: 1000,
      mode: '',
      withdrawn: false,
      personality: { energy: 0.5, wanderlust: 0.35, cuddly: 0.6, sulk: true },
    };
    const w = baseWeights(facts, {});
    expect(w.nap).toBe(3);
    expect(w.zoomies).toBe(0);
    expect(w.come).toBeCloseTo(2 * 0.5 + 0.4 * 0.6);
    expect(w.busy).toBe(0.8);
    expect(baseWeights({ ...facts, still: 100 }, {}).come).toBe(0);
    expect(baseWeights({ ...facts, need: { ...facts.need, social: 1 } }, {}).sulk).toBe(6);

    finishWeights(w, {
      preset: ACTIVITY_PRESETS.cozy!,
      settled: true,
      fromHome: 400,
      sinceWayMin: 11,
      stay: false,
      resting: () => false,
      previous: '',
    });
    expect(w.explore).toBeCloseTo((0.5 + 0.8 + 0.56) * 0.3 * 0.15);
    expect(w.come).toBe(0);
    expect(w.fidget).toBeCloseTo(4.8);
    expect(w.home).toBe(5);
  });

  it('draws in the fixed order and falls back to fidget', () => {
    const w = { fidget: 1, explore: 1, home: 2 };
    const all = () => true;
    expect(drawScene(w, 0, all)).toBe('fidget');
    expect(drawScene(w, 0.3, all)).toBe('explore');
    expect(drawScene(w, 0.99, all)).toBe('home');
    expect(drawScene({ explore: 0 }, 0.5, all)).toBe('fidget');
    expect(drawScene(w, 0.5, (s) => s !== 'explore')).toBe('home');
  });

  it('drops social to at most 0.5 and forgets being ignored when the owner is away 10 minutes', () => {
    const { b, step } = setup({});
    step(1);
    b.life.need.social = 0.9;
    b.state.ignored = 50;
    b.state.still = 601;
    step(1);
    expect(b.life.need.social).toBeLessThanOrEqual(0.5);
    expect(b.state.ignored).toBe(0);
  });

  it('cleans up after a scene: poses, props, long moods, and walks back into its range', () => {
    const hidden: string[] = [];
    const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
    const t = createTestPet({
      clock,
      random: seededRandom(4),
      store: new MemoryStorage(),
      deps: {
        scenes: {
          *peek(sc) {
            sc.want.duck = 0.7;
            sc.c.setMood('curious', 99);
            yield sc.walkTo(sc.placement.where().hi + 200, 300, 280);
          },
        },
        pet: () => ({ show: (p: string, on?: boolean) => void (on === false && hidden.push(p)) }),
      },
    });
    t.b.life.start('peek');
    for (let i = 0; i < 100; i++) {
      clock.advance(100);
      petStep(t.b, 0.1, clock.now() / 1000);
    }
    expect(t.b.life.busy).toBe(false);
    expect(t.b.state.want.duck).toBe(0);
    expect(t.b.state.mood).toBe('neutral');
    expect(hidden).toEqual(expect.arrayContaining(['heart', 'laptop', 'ball', 'umbrella']));
    for (let i = 0; i < 100; i++) {
      clock.advance(100);
      petStep(t.b, 0.1, clock.now() / 1000);
    }
    expect(t.P.x).toBeLessThanOrEqual(t.P.hi - 19);
  });
});
