import { hopTakeOff, type PoseMotion } from '../../pet3d';
import type { WeatherReading } from '../../weather';

/** The pet's acts; every change of act stops the running scene. */
export type PetAct = 'idle' | 'held' | 'fall' | 'land' | 'sleep';

/** What the pet does when no scene, dance or cuddle moves it: quiet modes. */
export type PetMode = 'dnd' | 'call' | 'focus' | 'quiet' | '';

/** Pose goals a scene asks for; the pose step eases toward them. */
export interface PetWant {
  sit: number;
  turn: number;
  duck: number;
  hold: number;
  type: number;
  up: number;
  ears: number;
}

/** Smoothed pose values: the wants plus what the pose step keeps itself. */
export interface PetNow extends PetWant {
  lie: number;
  cuddle: number;
}

/** A delayed action run after `t` seconds of frame time. */
export interface PetTimer {
  t: number;
  fn: () => void;
}

/** A focus session as kept in "nibbo.focus": the phase, its end and length (ms), focus phases completed. */
export interface FocusSession {
  phase: 'focus' | 'break';
  until: number;
  len: number;
  n: number;
}
export type PetFocus = FocusSession | null;

/**
 * The live pet state: one per page, never stored. Every feature of the pet
 * window reads and writes it; the behaviour loop and the pose step own the
 * fields near the top.
 */
export interface PetState extends PoseMotion {
  act: PetAct;
  t: number;
  mood: string;
  moodT: number;
  still: number;
  wasStill: number;
  sinceMove: number;
  speed: number;
  ax: number;
  ay: number;
  dir: number;
  flips: number[];
  idleLookX: number;
  idleLookY: number;
  idleLookIn: number;
  rub: number;
  lean: number;
  flinch: number;
  sleepSymbolIn: number;
  quirk: string | null;
  quirkT: number;
  quirkFx: boolean;
  walk: number;
  walkPh: number;
  pace: number;
  beyond: number;
  facing: number;
  swing: number;
  want: PetWant;
  now: PetNow;
  look: (() => { x: number; y: number }) | null;
  care: number;
  caring: boolean;
  careT: number;
  nap: number;
  napSide: number;
  sulk: number;
  ignored: number;
  showT: number;
  wearIn: number;
  /** Seconds the dragon costume has left (0: not worn), and of its fade-in. */
  costumeT: number;
  costumeFade: number;
  crownT: number;
  flowerT: number;
  capT: number;
  chime: number;
  beat: boolean;
  beatFade: number;
  pulse: number;
  pulseT: number;
  downAt: number;
  downAbs: { x: number; y: number };
  poke: string | false;
  pokes: number[];
  beating: boolean;
  beatIn: number;
  refreshBeat: number | undefined;
  cuddle: boolean;
  carried: boolean | undefined;
  crossUntil: number;
  warnedAt: number;
  hardDrops: number[];
  brushedAt: number[];
  grumpBubble: boolean;
  waitingBubble: boolean;
  partnerBubble: boolean;
  dragonLine: boolean;
  sayT: number;
  doze: number;
  farT: number;
  far: boolean;
  work: number;
  directT: number;
  snd: number;
  avg: number;
  beatMusic: number;
  music: boolean;
  musicHello: boolean;
  musT: number;
  noteIn: number;
  touchAt: number;
  call: boolean;
  wayAt: number;
  stay: boolean;
  working: boolean;
  pocket: boolean;
  tucked: boolean;
  dnd: boolean;
  fgId: string | number | null;
  switches: number[];
  offer: { kind: string; [key: string]: unknown } | null;
  again: unknown;
  againing: boolean | undefined;
  inviting: 'water' | 'stretch' | null;
  quietUntil: number;
  chatterAfter: number;
  focus: PetFocus;
  away: { at: number } | null;
  leaveX: number | null;
  cushion: boolean;
  dim: number;
  windDown: boolean | undefined;
  dreamIn: number;
  waterT: number;
  stretchT: number;
  windAt: number;
  taskAt: number;
  wx: WeatherReading | null;
  wxIn: number;
  pen: { x: number; y: number } | undefined;
  duet: boolean | undefined;
  cd: Record<string, number>;
  timers: PetTimer[];
  clockIn: number;
  lowBat: boolean;
}

/** What the live state starts from besides the clock and the random source. */
export interface PetStateSeed {
  /** The stored do-not-disturb flag ("nibbo.dnd" is true). */
  dnd?: boolean;
  /** The stored focus session, already checked for age and shape by the caller. */
  focus?: PetFocus;
}

export function emptyWant(): PetWant {
  return { sit: 0, turn: 0, duck: 0, hold: 0, type: 0, up: 0, ears: 0 };
}

// A class rather than an object literal: V8 keeps this many fields fast with
// doubles updated in place only for objects built by a constructor, and the
// step writes dozens of them every frame.
class LivePetState implements PetState {
  declare act: PetAct;
  declare t: number;
  declare mood: string;
  declare moodT: number;
  declare still: number;
  declare wasStill: number;
  declare sinceMove: number;
  declare speed: number;
  declare ax: number;
  declare ay: number;
  declare dir: number;
  declare flips: number[];
  declare lookX: number;
  declare lookY: number;
  declare idleLookX: number;
  declare idleLookY: number;
  declare idleLookIn: number;
  declare headLookX: number;
  declare headLookY: number;
  declare blinkIn: number;
  declare blinkPhase: number;
  declare squash: number;
  declare squashVelocity: number;
  declare hopY: number;
  declare hopV: number;
  declare antenna: number;
  declare antennaVelocity: number;
  declare lastHeadYaw: number;
  declare moodPitch: number;
  declare tailCurl: number;
  declare tailLift: number;
  declare rub: number;
  declare lean: number;
  declare flinch: number;
  declare sleepSymbolIn: number;
  declare quirk: string | null;
  declare quirkT: number;
  declare quirkFx: boolean;
  declare walk: number;
  declare walkPh: number;
  declare pace: number;
  declare beyond: number;
  declare facing: number;
  declare swing: number;
  declare armL: number;
  declare armR: number;
  declare fwdL: number;
  declare fwdR: number;
  declare want: PetWant;
  declare now: PetNow;
  declare look: (() => { x: number; y: number }) | null;
  declare care: number;
  declare caring: boolean;
  declare careT: number;
  declare nap: number;
  declare napSide: number;
  declare sulk: number;
  declare ignored: number;
  declare showT: number;
  declare wearIn: number;
  declare costumeT: number;
  declare costumeFade: number;
  declare earFlickIn: number;
  declare earFlick: number;
  declare earFlickSide: number;
  declare crownT: number;
  declare flowerT: number;
  declare capT: number;
  declare chime: number;
  declare beat: boolean;
  declare beatFade: number;
  declare pulse: number;
  declare pulseT: number;
  declare downAt: number;
  declare downAbs: { x: number; y: number };
  declare poke: string | false;
  declare pokes: number[];
  declare beating: boolean;
  declare beatIn: number;
  declare refreshBeat: number | undefined;
  declare cuddle: boolean;
  declare carried: boolean | undefined;
  declare crossUntil: number;
  declare warnedAt: number;
  declare hardDrops: number[];
  declare brushedAt: number[];
  declare grumpBubble: boolean;
  declare waitingBubble: boolean;
  declare partnerBubble: boolean;
  declare dragonLine: boolean;
  declare sayT: number;
  declare doze: number;
  declare farT: number;
  declare far: boolean;
  declare work: number;
  declare directT: number;
  declare snd: number;
  declare avg: number;
  declare beatMusic: number;
  declare music: boolean;
  declare musicHello: boolean;
  declare musT: number;
  declare noteIn: number;
  declare touchAt: number;
  declare call: boolean;
  declare wayAt: number;
  declare stay: boolean;
  declare working: boolean;
  declare pocket: boolean;
  declare tucked: boolean;
  declare dnd: boolean;
  declare fgId: string | number | null;
  declare switches: number[];
  declare offer: { kind: string; [key: string]: unknown } | null;
  declare again: unknown;
  declare againing: boolean | undefined;
  declare inviting: 'water' | 'stretch' | null;
  declare quietUntil: number;
  declare chatterAfter: number;
  declare focus: PetFocus;
  declare away: { at: number } | null;
  declare leaveX: number | null;
  declare cushion: boolean;
  declare dim: number;
  declare windDown: boolean | undefined;
  declare dreamIn: number;
  declare waterT: number;
  declare stretchT: number;
  declare windAt: number;
  declare taskAt: number;
  declare wx: WeatherReading | null;
  declare wxIn: number;
  declare pen: { x: number; y: number } | undefined;
  declare duet: boolean | undefined;
  declare cd: Record<string, number>;
  declare timers: PetTimer[];
  declare clockIn: number;
  declare lowBat: boolean;

  constructor(nowMs: number, random: () => number, seed: PetStateSeed) {
    this.act = 'idle';
    this.t = 0;
    this.mood = 'neutral';
    this.moodT = 0;
    this.still = 0;
    this.wasStill = 0;
    this.sinceMove = 0;
    this.speed = 0;
    this.ax = 0;
    this.ay = 0;
    this.dir = 0;
    this.flips = [];
    this.lookX = 0;
    this.lookY = 0;
    this.idleLookX = 0;
    this.idleLookY = 0;
    this.idleLookIn = 0;
    this.headLookX = 0;
    this.headLookY = 0;
    this.blinkIn = 2;
    this.blinkPhase = -1;
    this.squash = 1;
    this.squashVelocity = 0;
    this.hopY = 0;
    this.hopV = 0;
    this.antenna = 0;
    this.antennaVelocity = 0;
    this.lastHeadYaw = 0;
    this.moodPitch = 0;
    this.tailCurl = 0;
    this.tailLift = 0;
    this.rub = 0;
    this.lean = 0;
    this.flinch = 0;
    this.sleepSymbolIn = 0;
    this.quirk = null;
    this.quirkT = 0;
    this.quirkFx = false;
    this.walk = 0;
    this.walkPh = 0;
    this.pace = 60;
    this.beyond = 0;
    this.facing = 0;
    this.swing = 0;
    this.armL = 0.3;
    this.armR = 0.3;
    this.fwdL = 0;
    this.fwdR = 0;
    this.want = emptyWant();
    // Spelled out (not spread) so every member keeps a plain number slot.
    this.now = { sit: 0, turn: 0, duck: 0, hold: 0, type: 0, up: 0, ears: 0, lie: 0, cuddle: 0 };
    this.look = null;
    this.care = 0;
    this.caring = false;
    this.careT = 0;
    this.nap = 0;
    this.napSide = 1;
    this.sulk = 0;
    this.ignored = 0;
    this.showT = 0;
    this.wearIn = 0;
    this.costumeT = 0;
    this.costumeFade = 0;
    this.earFlickIn = 5;
    this.earFlick = 0;
    this.earFlickSide = 0;
    this.crownT = 0;
    this.flowerT = 0;
    this.capT = 0;
    this.chime = -1;
    this.beat = false;
    this.beatFade = 0;
    this.pulse = 0;
    this.pulseT = 0;
    this.downAt = 0;
    this.downAbs = { x: 0, y: 0 };
    this.poke = false;
    this.pokes = [];
    this.beating = false;
    this.beatIn = 0;
    this.refreshBeat = undefined;
    this.cuddle = false;
    this.carried = undefined;
    this.crossUntil = 0;
    this.warnedAt = -Infinity;
    this.hardDrops = [];
    this.brushedAt = [];
    this.grumpBubble = false;
    this.waitingBubble = false;
    this.partnerBubble = false;
    this.dragonLine = false;
    this.sayT = 0;
    this.doze = 0;
    this.farT = 0;
    this.far = false;
    this.work = 0;
    this.directT = 0;
    this.snd = 0;
    this.avg = 0;
    this.beatMusic = 0;
    this.music = false;
    this.musicHello = false;
    this.musT = 0;
    this.noteIn = 0;
    this.touchAt = nowMs;
    this.call = false;
    this.wayAt = 0;
    this.stay = false;
    this.working = false;
    this.pocket = false;
    this.tucked = false;
    this.dnd = seed.dnd === true;
    this.fgId = null;
    this.switches = [];
    this.offer = null;
    this.again = null;
    this.againing = undefined;
    this.inviting = null;
    this.quietUntil = 0;
    this.chatterAfter = 0;
    this.focus = seed.focus ?? null;
    this.away = null;
    this.leaveX = null;
    this.cushion = false;
    this.dim = 0;
    this.windDown = undefined;
    this.dreamIn = 40 + random() * 50;
    this.waterT = 0;
    this.stretchT = 0;
    this.windAt = 0;
    this.taskAt = nowMs;
    this.wx = null;
    this.wxIn = 20;
    this.pen = undefined;
    this.duet = undefined;
    this.cd = {};
    this.timers = [];
    this.clockIn = 3;
    this.lowBat = false;
  }
}

/** A fresh live state; `nowMs` is the wall clock, `random` gives [0, 1). */
export function createPetState(nowMs: number, random: () => number, seed: PetStateSeed = {}): PetState {
  return new LivePetState(nowMs, random, seed);
}

/** The first quiet mode that holds, or "" when none does. */
export function petMode(S: PetState, nowMs: number): PetMode {
  if (S.dnd) return 'dnd';
  if (S.call) return 'call';
  if (S.focus && S.focus.phase === 'focus') return 'focus';
  if (nowMs < S.quietUntil) return 'quiet';
  return '';
}

/**
 * A cooldown gate on frame time: false while the gate is closed, else it
 * closes for `seconds` and lets this one through.
 */
export function gate(S: PetState, name: string, seconds: number, time: number): boolean {
  const next = S.cd[name];
  if (next !== undefined && time < next) return false;
  S.cd[name] = time + seconds;
  return true;
}

/** Run `fn` after `seconds` of frame time. */
export function after(S: PetState, seconds: number, fn: () => void): void {
  S.timers.push({ t: seconds, fn });
}

/** Replace the mood; a positive duration expires it, 0 keeps it until replaced. */
export function setMood(S: PetState, name: string, seconds: number): void {
  S.mood = name;
  S.moodT = seconds;
}

/** Hop when on the ground. */
export function hop(S: PetState, v = 3.2): void {
  hopTakeOff(S, v);
}

/** Make the chest light pulse for at least `seconds`. */
export function pulse(S: PetState, seconds: number, strength = 1): void {
  S.pulseT = Math.max(S.pulseT, seconds);
  S.pulse = Math.max(S.pulse, strength);
}

/** The date a bedtime belongs to: today, or yesterday before noon. */
export function nightKey(date: Date): string {
  const d = new Date(date.getTime());
  if (d.getHours() < 12) d.setDate(d.getDate() - 1);
  return d.toDateString();
}
