import type { RandomSource } from '../../shared';
import { activityPreset, baseWeights, drawScene, finishWeights } from './choice';
import type { PetMemory } from './memory';
import { createNeeds, tickEnergy, type Needs } from './needs';
import type { PetState } from '../pet/state';
import { createSceneRunner } from './runner';

/** How a scene waits: seconds, a predicate called each tick with dt, or nothing (next tick). */
export type SceneWait = number | ((dt: number) => boolean) | undefined | void;
/** A running scene: a resumable procedure that yields its waits. */
export type SceneRun = Generator<SceneWait, void, void>;
/** A scene: builds its run from the scene context and an optional argument. */
export type Scene<C = SceneContextBase> = (sc: C, arg?: unknown) => SceneRun;

/** The members every scene context has; the behaviour adds the rest. */
export interface SceneContextBase {
  state: PetState;
  need: Needs;
}

/** Extra scenes, rests and weight adjustments brought by a feature. */
export interface SceneModule<C = SceneContextBase, K = unknown> {
  rest?: Readonly<Record<string, number>>;
  scenes?(c: K): Record<string, Scene<C>>;
  weigh?(c: K, weights: Record<string, number>): void;
}

/** What the scheduler asks of the pet page. */
export interface LifeHost<C extends SceneContextBase, K> {
  S: PetState;
  random: RandomSource;
  mem: PetMemory;
  /** The pet context handed to the modules. */
  ctx: K;
  /** The scene context handed to scenes. */
  sceneContext(): C;
  /** Wall clock, ms. */
  now(): number;
  hour(): number;
  personality(): { activity: string; energy: number; wanderlust: number; cuddly: number; sulk: boolean };
  mode(): string;
  /** Working, busy, in a mode or focus session, away, parked, tucked or small. */
  withdrawn(): boolean;
  small(): boolean;
  tucked(): boolean;
  cross(): boolean;
  grey(): boolean;
  stay(): boolean;
  busyDesk(): boolean;
  bubbleShowing(): boolean;
  /** Cursor distance from the pet (px). */
  dist(): number;
  /** The pet's x and its walking range. */
  where(): { x: number; lo: number; hi: number };
  /** The butterfly's perch time while it sits on the pet's hand. */
  perchT(): number;
  tickPerch(dt: number): void;
  /** Scene clean-up on the page's side: props, face picture, held items, walking back. */
  cleanUp(name: string): void;
  log(...args: unknown[]): void;
}

/** The life scheduler: picks what the pet does on its own and drives it. */
export interface Life {
  tick(dt: number, allowed: boolean, asleep: boolean): void;
  start(name: string, arg?: unknown): boolean;
  stop(): void;
  touched(amount: number): void;
  ignored(amount: number): void;
  settled(): boolean;
  readonly need: Needs;
  readonly scenes: string[];
  readonly busy: boolean;
  readonly scene: string;
  /** Scheduler clock, s. */
  readonly clock: number;
  readonly previous: string;
  readonly gap: number;
}

/** The life scheduler over the given base scenes and feature modules (later ones win). */
export function createLife<C extends SceneContextBase, K>(
  host: LifeHost<C, K>,
  base: Record<string, Scene<C>>,
  modules: ReadonlyArray<SceneModule<C, K>> = [],
): Life {
  const S = host.S;
  const random = host.random;
  const need = createNeeds(random, host.mem.yesterday());
  const table: Record<string, Scene<C>> = { ...base };
  const extraRest: Record<string, number> = {};
  for (const m of modules) {
    Object.assign(extraRest, m.rest ?? {});
    Object.assign(table, m.scenes?.(host.ctx) ?? {});
  }
  const names = Object.keys(table);
  const restUntil: Record<string, number> = {};
  const weights: Record<string, number> = {};

  // Numbers the scheduler changes every frame live in an object: a captured
  // `let` holding a fraction would be re-boxed on every write.
  const k = { clock: 0, gap: 5 + random() * 7 };
  const settled = (): boolean => {
    const preset = activityPreset(host.personality().activity);
    return (host.now() - S.touchAt) / 60_000 > preset.settle || host.busyDesk();
  };
  const runner = createSceneRunner(host, table, extraRest, () => k.clock, restUntil, () => {
    const preset = activityPreset(host.personality().activity);
    k.gap = (8 + random() * 28) * preset.gap * (settled() ? 1.6 : 1);
  });
  const { start, end } = runner;

  const choose = (): string => {
    const p = host.personality();
    for (const k of Object.keys(weights)) delete weights[k];
    baseWeights(
      { need, hour: host.hour(), still: S.still, dist: host.dist(), mode: host.mode(), withdrawn: host.withdrawn(), personality: p },
      weights,
    );
    for (const m of modules) m.weigh?.(host.ctx, weights);
    const home = host.mem.home();
    const w = host.where();
    finishWeights(weights, {
      preset: activityPreset(p.activity),
      settled: settled(),
      fromHome: home === null ? null : Math.abs(w.x - home),
      sinceWayMin: (host.now() - S.wayAt) / 60_000,
      stay: host.stay(),
      resting: (s) => (restUntil[s] ?? -Infinity) > k.clock,
      previous: runner.previous,
    });
    return drawScene(weights, random(), (s) => s in table);
  };

  // A mode's own scene that the pet does not know is refused once and then
  // left alone: asking again every frame would only repeat the refusal.
  const refused = new Set<string>();
  const startOwn = (name: string): void => {
    if (refused.has(name) || start(name)) return;
    refused.add(name);
    host.log('scene', name, 'unknown scene');
  };

  const life: Life = {
    tick(dt, allowed, asleep) {
      k.clock += dt;
      const p = host.personality();
      tickEnergy(need, dt, asleep, p.energy, host.grey());
      if (host.withdrawn()) {
        S.ignored = 0;
        need.social = Math.min(need.social, 0.5);
        if (runner.name === 'sulk') end();
      } else if (S.still < 60 && !asleep) {
        S.ignored += dt;
        need.social = Math.min(1, Math.max(0, need.social + (dt / 3000) * (0.6 + 0.8 * p.cuddly)));
      } else if (S.still > 600) {
        S.ignored = 0;
        need.social = Math.min(need.social, 0.5);
      }
      if (!allowed) return;

      const mode = host.mode();
      if (runner.name === 'nest' && mode !== 'dnd') end();
      if (runner.name === 'cooldown' && !host.cross()) end();
      if (runner.name === 'butterfly' && host.perchT() > 0) {
        host.tickPerch(dt);
        return;
      }

      if (runner.name === '') {
        if (S.quirk || S.walk !== 0 || host.bubbleShowing()) return;
        if (mode === 'dnd') {
          if (S.directT <= 0) startOwn('nest');
          return;
        }
        if (mode === 'focus') {
          startOwn('work');
          return;
        }
        if (mode === 'call' || mode === 'quiet' || host.small() || host.tucked()) return;
        if (host.cross()) {
          start('cooldown');
          return;
        }
        k.gap -= dt;
        if (k.gap > 0) return;
        if (!start(choose())) {
          // Nothing the pet knows fits: wait a new gap rather than ask every frame.
          k.gap = 8 + random() * 28;
          return;
        }
        if (runner.name === '') return;
      }
      runner.drive(dt);
    },
    start,
    stop: () => runner.stop(),
    touched(amount) {
      need.social = Math.max(0, need.social - amount);
      S.ignored = 0;
    },
    ignored(amount) {
      if (!host.withdrawn()) need.social = Math.min(1, need.social + amount);
    },
    settled,
    need,
    scenes: names,
    get busy() {
      return runner.name !== '';
    },
    get scene() {
      return runner.name;
    },
    get clock() {
      return k.clock;
    },
    get previous() {
      return runner.previous;
    },
    get gap() {
      return k.gap;
    },
  };
  return life;
}
