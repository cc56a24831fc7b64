// The behaviour's shapes: its state, the pet context scenes and features see,
// and the step's stages. Kept apart from `createBehaviour` so the step, the
// scenes and the pose can name them without importing the behaviour itself.
import type { Care, Clock, Personality, RandomSource, ReactionCard, Senses } from '../../shared';
import type { WeatherReading } from '../../weather';
import type { PartnerPort } from '../../link';
import type { CursorSample } from '../pet/cursor';
import type { Life, Scene, SceneModule, SceneWait } from '../life/life';
import type { OutfitConfig } from '../../pet3d';
import type { PetMemory, StateWithMemory } from '../life/memory';
import type { StepPlacement } from '../placement/petPlacement';
import type { Needs } from '../life/needs';
import type { PetAct, PetMode, PetState, PetStateSeed } from '../pet/state';
import type { PoseFrame, PoseJoin } from '../../pet3d';
import type { QuirkTable } from '../pet/quirks';
import type { Speech, SpeechLines } from '../speech/types';

/**
 * The stages of one pet step, in the order they run. The interaction stages
 * between "calls" and "offers" are filled by the features that own them
 * (touch, bubbles, music, desk layout, planning, daily rhythm, focus and
 * care, weather, partner); until a feature installs its hook the stage is
 * empty.
 */
export const STEP_STAGES = [
  'time',
  'cursor',
  'timers',
  'calls',
  'pickup',
  'cuddle',
  'poke',
  'land',
  'sleep',
  'petting',
  'music',
  'cursorReactions',
  'deskLayout',
  'playStrip',
  'waiting',
  'work',
  'dailyClock',
  'focus',
  'care',
  'weather',
  'partner',
  'focusHover',
  'offers',
  'pose',
] as const;
export type StepStage = (typeof STEP_STAGES)[number];

/** A feature's part of the step; `time` is frame time in seconds. */
export type StepHook = (b: Behaviour, dt: number, time: number) => void;

/** Stages a feature may fill. */
export type HookStage = Exclude<StepStage, 'time' | 'cursor' | 'timers' | 'land' | 'sleep' | 'pose'>;
export type StepHooks = Partial<Record<HookStage, StepHook>>;

/** The configuration the behaviour reads (a narrow view of the pet configuration). */
export interface BehaviourConfig {
  size: number;
  lite: boolean;
  reduceMotion?: boolean;
  personality: Pick<Personality, 'activity' | 'energy' | 'wanderlust' | 'cuddly' | 'chatty' | 'sulk' | 'sleepAfterMin'>;
  /** The owner's reaction cards. */
  cards?: readonly ReactionCard[];
  /** What the outfit is chosen from: the look and the special days; the head's size places a visitor. */
  look: OutfitConfig['look'] & { head?: number };
  dates: OutfitConfig['dates'];
  senses: Senses;
  care: Care;
}

/** What the step needs of the placement, declared with the placement record. */
export type { StepPlacement };

/** What the rest of the page asks of the desk layout. */
export interface DeskOps {
  /** Out of the corner, full size, for that many seconds. */
  summon(seconds?: number): void;
  /** Ends a summon and the direct-interaction time. */
  release(): void;
  /** Back to the configured corner, calm for a minute. */
  home(): void;
}

/** The corner portal's addition to the pose (see the layout's portal). */
export interface PassagePose {
  ring: number;
  drop: number;
  stretch: number;
  turn: number;
  reach: number;
  hop: number;
  /** +1 toward "left", −1 toward "right". */
  dir: number;
  phase: 'none' | 'leaving' | 'arriving';
  /** Phase progress 0..1. */
  p: number;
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
}

/** The rig as the behaviour uses it (emotes and props); absent members do nothing. */
export interface BehaviourRig {
  emit?(symbol: string, options?: Record<string, unknown>): void;
  /** Wears these accessories and no others. */
  wear?(names: readonly string[]): void;
  /** The dragon costume is on. */
  readonly dragon?: boolean;
  /** Puts the dragon costume on or off. */
  wearDragon?(on: boolean): void;
  show?(prop: string, on?: boolean): void;
  /** Holds an emoji item up, or puts it down with null. */
  hold?(emoji?: string | null): void;
  /** A mood badge on the chest (the partner's mood), or the plain heart again with null. */
  chest?(kind?: string | null, colour?: string): void;
  /** A prop's handles (built on first request), for scenes that move its parts. */
  prop?(name: string): SceneProp | null;
  /** The props built so far. */
  readonly props?: ReadonlyMap<string, SceneProp>;
  /** Fills the memory jar with these counts and holds it up. */
  showJar?(counts: Record<string, number>): void;
  /** Shows or hides the extra leaf on the sprout. */
  leaf?(on: boolean): void;
}

/** What scenes move of a prop: the prop itself and its named parts. */
export interface SceneProp {
  position: { x: number; y?: number; z?: number };
  /** Butterfly: where it flies to. */
  to?: { x: number; y: number; z: number };
  rotation: { z: number };
  /** Atlas: the loose page. */
  page?: { visible: boolean; rotation: { y: number; z: number } };
  /** Flower pot: the bloom. */
  bloom?: { scale: { x: number; setScalar(s: number): unknown } };
  /** Laptop: how shut its lid is (0 open, 1 shut). */
  shut: number;
  /** Butterfly: it sits on the sprout; seconds it sits on the hand. */
  landed?: boolean;
  perch?: number;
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
/** The pet as scenes and features see it; its lines are the speech's. */
export interface PetContext extends SpeechLines {
  state: PetState;
  placement: StepPlacement;
  stored: StateWithMemory;
  mem: PetMemory;
  pet(): BehaviourRig | null;
  cfg(): BehaviourConfig;
  setMood(name: string, seconds: number): void;
  hop(v?: number): void;
  quirk(name: string): number;
  sleep(seconds: number): void;
  sfx(name: string): void;
  /** Fires a reaction trigger; the owner's card that answered, or null. */
  fire(trigger: string, always?: boolean): ReactionCard | null;
  show(picture: string | null, seconds?: number, arg?: unknown): void;
  emit(symbol: string, options?: Record<string, unknown>): void;
  mode(): PetMode;
  pulse(seconds: number, strength?: number): void;
  reduceMotion(): boolean;
  offer(kind: string, data?: Record<string, unknown>): void;
  /** Sends a gesture to the partner; false when it was not queued. */
  gesture(name: string): boolean;
  paired(): boolean;
  lastWord(): number | null;
  isCurrentAnger(ref: unknown): boolean;
  visitor(): unknown;
  away(): boolean;
  reveal(): void;
  nightcap(seconds: number): void;
  weather(): WeatherReading | null;
  grey(): boolean;
  busy(): boolean;
  stay(): boolean;
  serious(): boolean;
  /** The partner pet's accent colour when paired and known. */
  partnerAccent(): string | null;
  /** The local hour, 0..23. */
  hour(): number;
  /** Emoji of a gift by id. */
  giftEmoji(id: string): string | null;
  /** The offer on show is a sealed whisper from the partner. */
  sealedWhisper(): boolean;
  /** Takes the owner's pending tap on the ball in play: true once per tap (touch fills it). */
  takeBallTap(): boolean;
  /** Where the ball is drawn beside the pet (pet units, negative on its left), null once put away. */
  ballAt(x: number | null): void;
  /**
   * The memory jar's counts by kind for today or all time. Until the memory
   * jar is installed these are the counts the pet keeps itself.
   */
  jarCounts(period: 'today' | 'all'): Record<string, number>;
}

/** What every scene is given. */
export interface SceneContext {
  state: PetState;
  placement: StepPlacement;
  c: PetContext;
  stored: StateWithMemory;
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
  /** Wall clock, ms. */
  now(): number;
}

export interface BehaviourDeps {
  clock: Clock;
  random: RandomSource;
  placement: StepPlacement;
  cfg: () => BehaviourConfig;
  stored: StateWithMemory;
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
  /** The partner side; none by default. */
  partner?: PartnerPort;
}

/** The pet's behaviour: the live state, the scheduler and the operations on them. */
export interface Behaviour {
  state: PetState;
  placement: StepPlacement;
  clock: Clock;
  random: RandomSource;
  stored: StateWithMemory;
  mem: PetMemory;
  life: Life;
  ctx: PetContext;
  ui: PetUi;
  /** The partner side: the pair, what to send and what waits. */
  partner: PartnerPort;
  clips: QuirkTable;
  hooks: StepHooks;
  trace: ((stage: StepStage) => void) | undefined;
  sample: CursorSample;
  pose: PoseFrame;
  picture: FacePicture | null;
  /** Puts the frame's pose on the rig; the page installs it once the rig exists. */
  applyPose: ((frame: PoseFrame, dt: number) => void) | null;
  /** How often the slow resting motions take a new value (0: every frame); the frame loop sets it from its rate. */
  ambientHz: number;
  /** The last step moved more than the slow resting motions (see `ambientHz`): a glance, a blink, a scene. */
  restless: boolean;
  /** The desk layout's operations; stand-ins that only count a touch until the page installs the layout. */
  desk: DeskOps;
  /** The corner portal's pose added to this frame's, or null when the pet is not in a passage. */
  passage: (() => PassagePose | null) | null;
  /** The ball's drawn x while a ball game runs (negative: on the pet's left), else null. */
  ballX: number | null;
  /** Poses a dance into the frame's record while music plays; false when not dancing. */
  dance: ((rec: PoseFrame['rec'], dt: number, time: number) => boolean) | null;
  /** Moves and poses the visiting pet after the pet's own pose; true while one is on stage. */
  visit: ((dt: number, time: number) => boolean) | null;
  /** Where the visitor's hand meets the pet's paw while it hugs, or null. */
  hug: PoseJoin | null;
  /** Seconds the butterfly still sits on the pet's hand (the scene waits meanwhile). */
  perchT: number;
  /** Cursor polls per second chosen by the last step. */
  pollHz: number;
  /** Frame time (s) of the last step. */
  time: number;
  /** Runs the bubble's time down (the speech module replaces it). */
  bubbleTick: (dt: number) => void;
  /** The speech bubble, once the page installed it. */
  speech: Speech | null;
  /** Walks toward desktop x like a scene would (nothing while the pet should stay). */
  walkTo(x: number, pace?: number, beyond?: number): SceneWait;
  cfg(): BehaviourConfig;
  reduced(): boolean;
  setAct(name: PetAct): void;
  sleep(seconds: number): void;
  quirk(name: string): number;
  log(...args: unknown[]): void;
}
