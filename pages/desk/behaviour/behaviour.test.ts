import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { createTestPet, type TestPet } from '../testing/behaviourFakes';
import { petStep } from '../pet/step';

const DT = 0.2;

/** Runs the pet for `seconds` of frames; `each` sees every frame. */
function run(pet: TestPet, clock: FakeClock, seconds: number, each?: (t: number) => void): void {
  const n = Math.round(seconds / DT);
  for (let i = 0; i < n; i++) {
    clock.advance(DT * 1000);
    const time = clock.now() / 1000;
    petStep(pet.b, DT, time);
    pet.runTimers();
    each?.(time);
  }
}

function newPet(seed = 7, start = new Date(2024, 2, 4, 8, 0).getTime()) {
  const clock = new FakeClock(start);
  const store = new MemoryStorage();
  const pet = createTestPet({ clock, random: seededRandom(seed), store });
  return { clock, store, pet };
}

describe('a simulated day of the pet', () => {
  // A whole simulated day: seconds of work, more on a busy machine.
  it('lives a day on its own: naps when left alone, never repeats a scene at once, keeps to its range', () => {
    const { clock, pet } = newPet();
    const { b, P } = pet;
    const pw = 280 * pet.cfg.size;
    const scenes: string[] = [];
    let lastScene = '';
    let sleeps = 0;
    let wasAsleep = false;
    let maxOut = 0;
    let strayIdle = 0;
    let walked = 0;
    let lastX = P.x;

    // The owner works in bursts: moves the cursor about for a while, then
    // leaves it for a spell (long enough for the pet to fall asleep).
    let phase = 0;
    let phaseLeft = 0;
    const pointer = seededRandom(99);
    run(pet, clock, 24 * 3600, () => {
      phaseLeft -= DT;
      if (phaseLeft <= 0) {
        phase = 1 - phase;
        phaseLeft = phase === 1 ? 300 + pointer() * 1500 : 240 + pointer() * 1800;
      }
      if (phase === 1 && pointer() < 0.05) P.pointAt(P.x + 900 + pointer() * 900, 300 + pointer() * 400);

      const s = b.life.scene;
      if (s !== '' && s !== lastScene) scenes.push(s);
      if (s !== '') lastScene = s;
      const asleep = b.state.act === 'sleep';
      if (asleep && !wasAsleep) sleeps++;
      wasAsleep = asleep;
      maxOut = Math.max(maxOut, P.lo - P.x, P.x - P.hi);
      if (!b.life.busy && b.state.walk === 0 && (P.x < P.lo - 1 || P.x > P.hi + 1)) strayIdle++;
      walked += Math.abs(P.x - lastX);
      lastX = P.x;
    });

    if (process.env.PET_DEBUG) console.log(sleeps, walked, maxOut, scenes.length, JSON.stringify(scenes.reduce<Record<string, number>>((a, s) => ((a[s] = (a[s] ?? 0) + 1), a), {})));
    expect(scenes.length).toBeGreaterThan(50);
    for (let i = 1; i < scenes.length; i++) {
      if (scenes[i] !== 'fidget') expect(scenes[i], `scene ${i}`).not.toBe(scenes[i - 1]);
    }
    expect(scenes).toEqual(expect.arrayContaining(['explore', 'fidget', 'watch']));
    expect(sleeps).toBeGreaterThan(3);
    expect(walked).toBeGreaterThan(5000);
    // Only peekaboo-style overshoots leave the range, and never by more than a pet width.
    expect(maxOut).toBeLessThanOrEqual(pw + 1);
    expect(strayIdle).toBe(0);
  }, 30_000);

  it('falls asleep after sleepAfterMin without input, after a short doze', () => {
    const { clock, pet } = newPet(3);
    const { b, P } = pet;
    P.pointNear(900);
    run(pet, clock, 1);
    const sleepAfter = pet.cfg.personality.sleepAfterMin * 60;
    let fellAt = -1;
    run(pet, clock, sleepAfter + 30, () => {
      if (fellAt < 0 && b.state.act === 'sleep' && b.state.nap === 0) fellAt = b.state.still;
    });
    // Asleep on its own (not a timed nap) right after the delay and the 2.8 s doze.
    expect(fellAt).toBeGreaterThan(sleepAfter);
    expect(fellAt).toBeLessThan(sleepAfter + 3.5);
    expect(b.state.mood).toBe('sleepy');
  });
});

describe('waking', () => {
  function napping(seed: number) {
    const env = newPet(seed);
    const { b, P } = env.pet;
    P.pointNear(900);
    run(env.pet, env.clock, 1);
    b.sleep(300);
    expect(b.state.act).toBe('sleep');
    return env;
  }

  it('a timed nap ignores a cursor 200 px away and ends for one within 130 px', () => {
    const { clock, pet } = napping(5);
    const { b, P } = pet;
    P.pointNear(200);
    run(pet, clock, 1);
    P.pointNear(-200, 10);
    run(pet, clock, 1);
    expect(b.state.act).toBe('sleep');
    P.pointNear(100);
    run(pet, clock, 0.4);
    expect(b.state.act).toBe('idle');
  });

  it('an open-ended sleep ends for any cursor move', () => {
    const { clock, pet } = napping(6);
    const { b, P } = pet;
    b.state.nap = 0;
    P.pointNear(1500);
    run(pet, clock, 0.4);
    expect(b.state.act).toBe('idle');
  });

  it('a nap that ends while the owner is still away sleeps on', () => {
    const { clock, pet } = napping(8);
    const { b } = pet;
    b.state.nap = 1;
    b.state.still = 10_000;
    run(pet, clock, 2);
    expect(b.state.act).toBe('sleep');
    expect(b.state.nap).toBe(0);
  });

  it('dreams and sends "z"s while asleep', () => {
    const shown: string[] = [];
    const emitted: string[] = [];
    const { clock, pet } = napping(9);
    const { b } = pet;
    b.ctx.emit = (s) => void emitted.push(s);
    const show = b.ctx.show;
    b.ctx.show = (p, s, a) => {
      if (p) shown.push(`${p}:${String(a)}`);
      show(p, s, a);
    };
    run(pet, clock, 200);
    expect(b.state.act).toBe('sleep');
    expect(shown.length).toBeGreaterThanOrEqual(1);
    for (const p of shown) expect(['dream:heart', 'dream:butterfly']).toContain(p);
    // One "z" every 1.7 s.
    expect(emitted.filter((s) => s === 'z').length).toBeGreaterThan(100);
  });
});

describe('memory across a reload', () => {
  it('keeps changes made just before the page goes away', () => {
    const { clock, store, pet } = newPet(11);
    const { b } = pet;
    b.mem.bump('pats');
    clock.advance(2000);
    b.mem.bump('pats');
    b.mem.pat(600);
    // The second change fell inside the save window: it is pending.
    expect(b.mem.pending()).toBe(true);
    b.mem.flush();
    const again = createTestPet({ clock, random: seededRandom(1), store });
    expect(again.b.mem.day().pats).toBe(2);
    expect(again.b.mem.rec.spots['5']).toBe(1);
  });

  it('writes the last change by itself once the save window is over', () => {
    const { clock, store, pet } = newPet(12);
    const { b } = pet;
    b.mem.bump('pokes');
    clock.advance(3000);
    b.mem.bump('pokes');
    run(pet, clock, 12);
    const again = createTestPet({ clock, random: seededRandom(1), store });
    expect(again.b.mem.day().pokes).toBe(2);
  });
});
