import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTestPet } from '../testing/behaviourFakes';
import { petStep } from '../petStep';

function pet(seed: number) {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  const t = createTestPet({ clock, random: seededRandom(seed), store: new MemoryStorage() });
  const run = (seconds: number, each?: () => void) => {
    for (let i = 0; i < seconds * 10; i++) {
      clock.advance(100);
      petStep(t.b, 0.1, clock.now() / 1000);
      each?.();
    }
  };
  // Keep the owner about so the pet stays awake.
  const nudge = () => {
    if (t.b.state.still > 20) t.P.pointNear(1500 + t.b.random() * 200, -300);
  };
  return { ...t, clock, run, nudge };
}

describe('everyday scenes', () => {
  it('a settled pet explores only around its home', () => {
    for (const seed of [1, 2, 3, 4]) {
      const { b, P, clock, run, nudge } = pet(seed);
      clock.advance(31 * 60_000);
      const home = b.mem.home()!;
      b.life.start('explore');
      let far = 0;
      run(60, () => {
        nudge();
        if (b.life.scene === 'explore') far = Math.max(far, Math.abs(P.x - home));
      });
      expect(far).toBeLessThanOrEqual(161);
    }
  });

  it('a nap walks to the nearer end, then sleeps for minutes', () => {
    const { b, P, run, nudge } = pet(5);
    P.x = 300;
    b.life.start('nap');
    let slept = 0;
    let bedX = NaN;
    run(12 * 60, () => {
      if (b.state.act === 'sleep' && Number.isNaN(bedX)) bedX = P.x;
      // The owner stays about, far off: the nap runs its course.
      nudge();
      if (b.state.act === 'sleep') slept += 0.1;
    });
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
