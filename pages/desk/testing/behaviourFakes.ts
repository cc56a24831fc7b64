// Test doubles for the behaviour: a one-line desk with a cursor a test moves,
// and a pet built over a fake clock, a seeded random source and in-memory
// storage. Used by the behaviour's tests and benchmarks only.
import { defaultConfig, loadState, saveState, type PetConfig, type StorageLike } from '../../shared';
import { GESTURES } from '../../pet3d';
import { createBehaviour, type Behaviour, type BehaviourDeps, type StepPlacement } from '../behaviour/behaviour';
import { LIFE_SCENES } from '../scenes';
import { createMemory } from '../life/memory';
import { PlacementState } from '../placement/petPlacement';

/** A floor from `lo` to `hi` (pet centre, logical px); the pet's centre stands at floor height `y`. */
export class LinePlacement extends PlacementState implements StepPlacement {
  x: number;
  y = 1000;
  lo: number;
  hi: number;
  ticks = 0;
  lastHz = 0;

  constructor(x = 900, lo = 100, hi = 1800) {
    super();
    this.x = x;
    this.lo = lo;
    this.hi = hi;
    this.pointAt(x + 2000, 200);
  }

  /** Puts the cursor at a desktop point. */
  pointAt(ax: number, ay: number): void {
    this.abs.x = ax;
    this.abs.y = ay;
    this.relate();
  }

  /** Puts the cursor `dx`, `dy` from the pet's centre. */
  pointNear(dx: number, dy = 0): void {
    this.pointAt(this.x + dx, this.y + dy);
  }

  private relate(): void {
    this.cursor.x = this.abs.x - this.x;
    this.cursor.y = this.abs.y - this.y;
  }

  tick(_dt: number, pollHz: number): void {
    this.ticks++;
    this.lastHz = pollHz;
    this.relate();
  }

  grab(): void {
    this.held = true;
    this.falling = false;
    this.perched = false;
  }

  release(tap: boolean): void {
    this.held = false;
    this.vx = 0;
    this.falling = !tap;
  }

  /** Ends a fall as the real placement would. */
  land(speed: number, perched = false): void {
    this.falling = false;
    this.perched = perched;
    this.onLand?.(speed, perched);
  }

  walk(dx: number, beyond = 0): boolean {
    const lo = this.lo - beyond;
    const hi = this.hi + beyond;
    this.x = Math.min(hi, Math.max(lo, this.x + dx));
    this.relate();
    return this.x > lo && this.x < hi;
  }

  where(): { x: number; lo: number; hi: number } {
    return { x: this.x, lo: this.lo, hi: this.hi };
  }
}

/** A clock the pet's tests move frame by frame. */
export interface TestClock {
  now(): number;
  advance(ms: number): number;
}

export interface TestPetOptions {
  clock: TestClock;
  random: () => number;
  store: StorageLike;
  placement?: LinePlacement;
  cfg?: PetConfig;
  deps?: Partial<BehaviourDeps>;
  /** Timers for the memory's trailing save; defaults to ones driven by the clock. */
  schedule?: (fn: () => void, ms: number) => () => void;
}

export interface TestPet {
  b: Behaviour;
  P: LinePlacement;
  cfg: PetConfig;
  /** Runs pending clock-driven timers (the memory's trailing save). */
  runTimers(): void;
}

/** A whole pet over fakes, as the page would build it. */
export function createTestPet(o: TestPetOptions): TestPet {
  const P = o.placement ?? new LinePlacement();
  const cfg = o.cfg ?? defaultConfig();
  const st = loadState(o.store);
  const timers: Array<{ at: number; fn: () => void; live: boolean }> = [];
  const schedule =
    o.schedule ??
    ((fn: () => void, ms: number) => {
      const t = { at: o.clock.now() + ms, fn, live: true };
      timers.push(t);
      return () => {
        t.live = false;
      };
    });
  const mem = createMemory(st, { now: () => o.clock.now(), save: () => saveState(st, o.store), schedule });
  if (mem.home() === null) mem.setHome(P.x);
  const b = createBehaviour({
    clock: o.clock,
    random: o.random,
    placement: P,
    cfg: () => cfg,
    stored: st,
    mem,
    clips: GESTURES,
    scenes: { ...LIFE_SCENES },
    log: () => {},
    ...o.deps,
  });
  return {
    b,
    P,
    cfg,
    runTimers() {
      const t = o.clock.now();
      for (let i = 0; i < timers.length; i++) {
        const e = timers[i]!;
        if (e.live && e.at <= t) {
          e.live = false;
          e.fn();
        }
      }
      for (let i = timers.length - 1; i >= 0; i--) if (!timers[i]!.live) timers.splice(i, 1);
    },
  };
}
