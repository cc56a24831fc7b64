import { clamp } from '../shared';
import type { Clock, Personality, RandomSource } from '../shared';
import { emptyCursorSample, type CursorSample } from './cursor';
import { createLife, type Life, type Scene, type SceneModule, type SceneWait } from './life';
import { LIFE_SCENES } from './lifeScenes';
import type { PetMemory, StateWithMemory } from './memory';
import type { Needs } from './needs';
import {
  createPetState,
  emptyWant,
  hop,
  petMode,
  pulse,
  setMood,
  type PetAct,
  type PetMode,
  type PetState,
  type PetStateSeed,
} from './petState';
import type { StepHooks, StepStage } from './petStep';
import { createPoseFrame, type PoseFrame } from './poseSynth';
import { startQuirk, type QuirkTable } from './quirks';
import { beginWalk, nearerSide, walkDistance, type WalkPlacement } from './walk';

/** The configuration the behaviour reads (a narrow view of the pet configuration). */
export interface BehaviourConfig {
  size: number;
  lite: boolean;
  reduceMotion?: boolean;
  personality: Pick<Personality, 'activity' | 'energy' | 'wanderlust' | 'cuddly' | 'chatty' | 'sulk' | 'sleepAfterMin'>;
}

/** What the step needs of the placement; the page's placement record fits it. */
export interface StepPlacement extends WalkPlacement {
  cursor: { x: number; y: number };
  abs: { x: number; y: number };
  held: boolean;
  falling: boolean;
  vx: number;
  over: boolean;
  perched: boolean;
  hidden: boolean;
  ghost: boolean;
  sense: { fg: { id: string | number } | null };
  tick(dt: number, pollHz: number): void;
}

/** Flags of the page's controls that the behaviour looks at; their owners set them. */
export interface PetUi {
  menuOpen: boolean;
  stripOpen: boolean;
  replyOpen: boolean;
  /** A speech bubble is on show. */
  bubble: boolean;
  /** The desk layout is the small one. */
  small: boolean;
  /** A passage pose runs (the pet goes through the corner portal). */
  passage: boolean;
  /** A partner scene is running or a partner moment waits. */
  partnerWaiting: boolean;
  /** Delivery from the partner is paused. */
  deliveryPaused: boolean;
}

/** The rig as the behaviour uses it (emotes and props); absent members do nothing. */
export interface BehaviourRig {
  emit?(symbol: string, options?: Record<string, unknown>): void;
  show?(prop: string, on?: boolean): void;
  /** Holds an emoji item up, or puts it down with null. */
  hold?(emoji?: string | null): void;
}

/** A picture on the face screen. */
export interface FacePicture {
  name: string;
  arg: unknown;
}

/**
 * The pet context handed to the scheduler, the scenes and the partner
 * handler. Members that belong to other features start as quiet defaults;
 * each feature replaces its own when it is installed.
 */
export interface PetContext {
  S: PetState;
  P: StepPlacement;
  st: StateWithMemory;
  mem: PetMemory;
  pet(): BehaviourRig | null;
  cfg(): BehaviourConfig;
  say(text: string, seconds?: number, opts?: unknown): void;
  ask(text: string, seconds?: number, opts?: unknown): void;
  hush(): void;
  chat(text: string, seconds?: number): void;
  backgroundChat(): void;
  pokeBubble(): void;
  setMood(name: string, seconds: number): void;
  hop(v?: number): void;
  quirk(name: string): number;
  sleep(seconds: number): void;
  sfx(name: string): void;
  /** Fires a reaction trigger; true when a card answered. */
  fire(trigger: string, always?: boolean): boolean;
  show(picture: string | null, seconds?: number, arg?: unknown): void;
  emit(symbol: string, options?: Record<string, unknown>): void;
  mode(): PetMode;
  pulse(seconds: number, strength?: number): void;
  reduceMotion(): boolean;
  offer(kind: string, data?: unknown): void;
  gesture(name: string): void;
  paired(): boolean;
  lastWord(): number | null;
  isCurrentAnger(ref: unknown): boolean;
  visitor(): unknown;
  away(): boolean;
  reveal(): void;
  nightcap(seconds: number): void;
  weather(): { kind?: string } | null;
  grey(): boolean;
  busy(): boolean;
  stay(): boolean;
  serious(): boolean;
  /** The partner pet's accent colour when paired and known. */
  partnerAccent(): string | null;
  /** Emoji of a gift by id. */
  giftEmoji(id: string): string | null;
  /** The offer on show is a sealed whisper from the partner. */
  sealedWhisper(): boolean;
}

/** What every scene is given. */
export interface SceneContext {
  S: PetState;
  P: StepPlacement;
  c: PetContext;
  st: StateWithMemory;
  need: Needs;
  want: PetState['want'];
  random: RandomSource;
  walkTo(x: number, pace?: number, beyond?: number): SceneWait;
  move(quirk: string): number;
  out(dir?: number, pace?: number): SceneWait;
  back(x?: number, pace?: number): SceneWait;
  side(): number;
  chat(text: string, seconds?: number): void;
  near(): boolean;
  noticed(): boolean;
  until(p: () => boolean, maxSeconds: number): (dt: number) => boolean;
  settled(): boolean;
  /** A number in [lo, hi). */
  rand(lo: number, hi: number): number;
  /** One element at random. */
  pick<T>(list: readonly T[]): T;
  /** The local hour, 0..23. */
  hour(): number;
}

export interface BehaviourDeps {
  clock: Clock;
  random: RandomSource;
  placement: StepPlacement;
  cfg: () => BehaviourConfig;
  st: StateWithMemory;
  mem: PetMemory;
  clips: QuirkTable;
  /** The rig, once built. */
  pet?: () => BehaviourRig | null;
  /** Reduced motion from the configuration or the system. */
  reduceMotion?: () => boolean;
  /** Scenes the pet knows without any feature module (the everyday ones by default). */
  scenes?: Record<string, Scene<SceneContext>>;
  modules?: ReadonlyArray<SceneModule<SceneContext, PetContext>>;
  hooks?: StepHooks;
  /** Called with each stage name as the step enters it (tests, profiling). */
  trace?: (stage: StepStage) => void;
  /** Extra clean-up after a scene on the page's side (held items, offers). */
  onSceneEnd?: (name: string) => void;
  log?: (...args: unknown[]) => void;
  /** Stored do-not-disturb flag and focus session. */
  seed?: PetStateSeed;
  /** The local hour (0..23); defaults to the clock's local hour. */
  hour?: () => number;
}

/** The pet's behaviour: the live state, the scheduler and the operations on them. */
export interface Behaviour {
  S: PetState;
  P: StepPlacement;
  clock: Clock;
  random: RandomSource;
  st: StateWithMemory;
  mem: PetMemory;
  life: Life;
  ctx: PetContext;
  ui: PetUi;
  clips: QuirkTable;
  hooks: StepHooks;
  trace: ((stage: StepStage) => void) | undefined;
  sample: CursorSample;
  pose: PoseFrame;
  picture: FacePicture | null;
  /** Puts the frame's pose on the rig; the page installs it once the rig exists. */
  applyPose: ((frame: PoseFrame, dt: number) => void) | null;
  /** The ball's drawn x while a ball game runs (negative: on the pet's left), else null. */
  ballX: number | null;
  /** Poses a dance into the frame's record while music plays; false when not dancing. */
  dance: ((rec: PoseFrame['rec'], dt: number, time: number) => boolean) | null;
  /** Seconds the butterfly still sits on the pet's hand (the scene waits meanwhile). */
  perchT: number;
  /** Cursor polls per second chosen by the last step. */
  pollHz: number;
  /** Frame time (s) of the last step. */
  time: number;
  cfg(): BehaviourConfig;
  reduced(): boolean;
  setAct(name: PetAct): void;
  sleep(seconds: number): void;
  quirk(name: string): number;
  log(...args: unknown[]): void;
}

const PROPS = ['heart', 'laptop', 'butterfly', 'cup', 'umbrella', 'ball', 'jar', 'atlas', 'sprout'];

/** Builds the behaviour over the injected clock, random source, placement and memory. */
export function createBehaviour(deps: BehaviourDeps): Behaviour {
  const { clock, random, placement: P, st, mem } = deps;
  const S = createPetState(clock.now(), random, deps.seed);
  const log = deps.log ?? ((...a: unknown[]) => console.warn(...a));
  const pet = deps.pet ?? (() => null);
  const reduced = deps.reduceMotion ?? (() => deps.cfg().reduceMotion === true);
  const hour = deps.hour ?? (() => new Date(clock.now()).getHours());
  const ui: PetUi = {
    menuOpen: false,
    stripOpen: false,
    replyOpen: false,
    bubble: false,
    small: false,
    passage: false,
    partnerWaiting: false,
    deliveryPaused: false,
  };

  // Filled in below; the context and the scheduler refer to each other.
  let life!: Life;

  const setAct = (name: PetAct): void => {
    S.act = name;
    S.t = 0;
    S.quirk = null;
    S.quirkT = 0;
    S.walk = 0;
    S.doze = 0;
    S.nap = 0;
    life?.stop();
  };

  const ctx: PetContext = {
    S,
    P,
    st,
    mem,
    pet,
    cfg: deps.cfg,
    say() {},
    ask() {},
    hush() {},
    chat() {},
    backgroundChat() {},
    pokeBubble() {},
    setMood: (name, seconds) => setMood(S, name, seconds),
    hop: (v) => hop(S, v),
    quirk: (name) => startQuirk(S, deps.clips, name),
    sleep: (seconds) => b.sleep(seconds),
    sfx() {},
    fire: () => false,
    show(picture, seconds = 0, arg) {
      b.picture = picture ? { name: picture, arg } : null;
      S.showT = picture ? seconds : 0;
    },
    emit(symbol, options) {
      pet()?.emit?.(symbol, options);
    },
    mode: () => petMode(S, clock.now()),
    pulse: (seconds, strength) => pulse(S, seconds, strength),
    reduceMotion: reduced,
    offer() {},
    gesture() {},
    paired: () => false,
    lastWord: () => null,
    isCurrentAnger: () => false,
    visitor: () => null,
    away: () => S.away !== null,
    reveal() {},
    nightcap() {},
    weather: () => null,
    grey: () => false,
    busy: () => S.switches.length >= 10,
    stay: () => S.stay,
    serious: () => deps.cfg().personality.sulk && S.crossUntil > clock.now(),
    partnerAccent: () => null,
    giftEmoji: () => null,
    sealedWhisper: () => false,
  };

  const where = (): { x: number; lo: number; hi: number } => P.where();
  const petWidth = (): number => 280 * deps.cfg().size;

  const walkTo = (x: number, pace = 60, beyond = 0): SceneWait => {
    if (ctx.stay()) return undefined;
    const w = where();
    const dist = walkDistance(w.x, x, w, beyond, beyond === 0 ? mem.avoid() : []);
    if (!beginWalk(S, dist, pace, beyond)) return undefined;
    return () => S.walk === 0;
  };

  const sc: SceneContext = {
    S,
    P,
    c: ctx,
    st,
    get need() {
      return life.need;
    },
    want: S.want,
    random,
    walkTo,
    move(name) {
      const d = ctx.quirk(name);
      return d;
    },
    out(dir = nearerSide(where()), pace = 110) {
      const w = where();
      const end = dir < 0 ? w.lo : w.hi;
      let stage = 0;
      let first = walkTo(end, pace);
      return () => {
        if (stage === 0) {
          if (typeof first === 'function' && !first(0)) return false;
          stage = 1;
          const pw = petWidth();
          first = walkTo(end + dir * pw, pace, pw);
          if (first === undefined) return true;
        }
        return typeof first !== 'function' || first(0);
      };
    },
    back(x, pace = 80) {
      const w = where();
      const to = clamp(x ?? w.x, w.lo + 20, w.hi - 20);
      return walkTo(to, pace, 10000);
    },
    side: () => nearerSide(where()),
    chat: (text, seconds) => ctx.chat(text, seconds),
    near: () => b.sample.dist <= 340 && S.still < 25,
    noticed: () => S.speed > 0 && b.sample.dist <= 230,
    until(p, maxSeconds) {
      let t = 0;
      return (dt) => {
        t += dt;
        return p() || t >= maxSeconds;
      };
    },
    settled: () => life.settled(),
    rand: (lo, hi) => lo + random() * (hi - lo),
    pick: <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)] as T,
    hour,
  };

  const cleanUp = (name: string): void => {
    if (name === 'homecoming' && !ctx.away() && P.ghost) ctx.reveal();
    Object.assign(S.want, emptyWant());
    S.look = null;
    S.pace = 60;
    S.sulk = 0;
    S.cushion = false;
    S.dim = 0;
    S.inviting = null;
    const rig = pet();
    if (rig?.show) for (const p of PROPS) rig.show(p, false);
    if (S.offer === null) rig?.hold?.(null);
    deps.onSceneEnd?.(name);
    ctx.show(null);
    if (S.moodT > 50) setMood(S, 'neutral', 0);
    if (!ctx.away()) {
      const w = where();
      if (w.x < w.lo - 1 || w.x > w.hi + 1) {
        const to = w.x < w.lo ? w.lo + 20 : w.hi - 20;
        beginWalk(S, to - w.x, 140, 10000);
      }
    }
  };

  const withdrawn = (): boolean =>
    S.working ||
    ctx.busy() ||
    ctx.mode() !== '' ||
    S.focus !== null ||
    ctx.away() ||
    P.hidden ||
    S.tucked ||
    ui.small;

  life = createLife<SceneContext, PetContext>(
    {
      S,
      random,
      mem,
      ctx,
      sceneContext: () => sc,
      now: () => clock.now(),
      hour,
      personality: () => deps.cfg().personality,
      mode: () => ctx.mode(),
      withdrawn,
      small: () => ui.small,
      tucked: () => S.tucked,
      cross: () => ctx.serious(),
      grey: () => ctx.grey(),
      stay: () => ctx.stay(),
      busyDesk: () => ctx.busy(),
      bubbleShowing: () => ui.bubble,
      dist: () => b.sample.dist,
      where,
      perchT: () => b.perchT,
      tickPerch: (dt) => {
        b.perchT = Math.max(0, b.perchT - dt);
      },
      cleanUp,
      log,
    },
    deps.scenes ?? LIFE_SCENES,
    deps.modules ?? [],
  );

  const b: Behaviour = {
    S,
    P,
    clock,
    random,
    st,
    mem,
    life,
    ctx,
    ui,
    clips: deps.clips,
    hooks: { ...(deps.hooks ?? {}) },
    trace: deps.trace,
    sample: emptyCursorSample(),
    pose: createPoseFrame(),
    picture: null,
    applyPose: null,
    ballX: null,
    dance: null,
    perchT: 0,
    pollHz: 12,
    time: 0,
    cfg: deps.cfg,
    reduced,
    setAct,
    sleep(seconds) {
      setAct('sleep');
      setMood(S, 'sleepy', 0);
      ctx.hush();
      S.nap = seconds;
      S.napSide = random() < 0.5 ? -1 : 1;
    },
    quirk: (name) => startQuirk(S, deps.clips, name),
    log,
  };
  return b;
}
