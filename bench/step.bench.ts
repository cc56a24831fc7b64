// The pet step (behaviour plus pose synthesis, no rendering) in four scripted
// scenarios at 60 Hz with seeded randomness: time per step (p50, p95) and,
// for the settled pet, heap bytes allocated per step.
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { MemoryStorage } from '../tests/support';
import { createTestPet, type TestPet } from '../pages/desk/testing/behaviourFakes';
import { petStep } from '../pages/desk/pet/step';
import { installSenses } from '../pages/desk/senses/installSenses';
import { median, percentile, report } from './report';

setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc') as () => void;

const DT = 1 / 60;

// A clock and a seeded random source that allocate nothing themselves, so
// the allocation figure is the pet's own (the test fakes box their numbers).
class BenchClock {
  t = new Date(2024, 2, 4, 10, 0).getTime();
  now(): number {
    return this.t;
  }
  advance(ms: number): number {
    this.t += ms;
    return this.t;
  }
}

function benchRandom(seed: number): () => number {
  const s = new Uint32Array([seed >>> 0 || 1]);
  return () => {
    let x = s[0]!;
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    s[0] = x;
    return (x >>> 0) / 4294967296;
  };
}
const WARM = 600;
const STEPS = 6000;

type Script = (t: TestPet, i: number) => void;

function scenario(prepare: (t: TestPet) => void, script: Script): { t: TestPet; clock: BenchClock; step: (i: number) => void } {
  const clock = new BenchClock();
  const store = new MemoryStorage();
  const t = createTestPet({ clock, random: benchRandom(42), store, deps: { scenes: {} } });
  // The page's step runs the desk senses' stages too.
  installSenses(t.b, { store });
  prepare(t);
  let time = 1;
  return {
    t,
    clock,
    step(i) {
      script(t, i);
      clock.advance(DT * 1000);
      time += DT;
      petStep(t.b, DT, time);
    },
  };
}

const scenarios: Record<string, ReturnType<typeof scenario>> = {
  settled: scenario(
    () => {},
    () => {},
  ),
  walking: scenario(
    () => {},
    (t) => {
      if (t.b.state.walk === 0) {
        const w = t.P.where();
        t.b.state.pace = 60;
        t.b.state.walk = w.x > (w.lo + w.hi) / 2 ? -600 : 600;
      }
    },
  ),
  asleep: scenario(
    (t) => t.b.sleep(1e9),
    () => {},
  ),
  dragged: scenario(
    (t) => {
      t.b.setAct('held');
      t.P.held = true;
    },
    (t, i) => {
      const x = 900 + 300 * Math.sin(i / 40);
      t.P.vx = 300 * Math.cos(i / 40) * 1.5 * 60 / 40;
      t.P.pointAt(x + 5, 990);
    },
  ),
};

for (const [name, s] of Object.entries(scenarios)) {
  for (let i = 0; i < WARM; i++) s.step(i);
  const samples: number[] = [];
  for (let i = 0; i < STEPS; i++) {
    const a = performance.now();
    s.step(WARM + i);
    samples.push(performance.now() - a);
  }
  report(`step.${name}.p50`, median(samples), 'ms', 0.5);
  report(`step.${name}.p95`, percentile(samples, 95), 'ms', 0.5);
}

// Allocation of the settled pet: heap growth over a short run with the
// collector quiet, best of several tries (a collection in between only
// makes a try look smaller, never larger). "Near zero" here means a handful
// of boxed numbers per step and no objects: 256 bytes.
{
  const s = scenarios.settled!;
  let best = Infinity;
  const N = 2000;
  for (let k = 0; k < 8; k++) {
    gc();
    const before = process.memoryUsage().heapUsed;
    for (let i = 0; i < N; i++) s.step(100_000 + k * N + i);
    const grown = process.memoryUsage().heapUsed - before;
    if (grown >= 0) best = Math.min(best, grown / N);
  }
  report('step.settled.alloc', Math.round(best), 'bytes/step', 256);
}
