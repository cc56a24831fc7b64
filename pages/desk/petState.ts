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
  moodPitch: number;
  tailCurl: number;
  tailLift: number;
  cuddle: number;
}

/** A delayed action run after `t` seconds of frame time. */
export interface PetTimer {
  t: number;
  fn: () => void;
}

/** A focus session as stored in "nibbo.focus"; its shape belongs to the focus feature. */
export type PetFocus = { phase?: string; [key: string]: unknown } | null;

/**
 * The live pet state: one per page, never stored. Every feature of the pet
 * window reads and writes it; the behaviour loop and the pose step own the
 * fields near the top.
 */
export interface PetState {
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
  lx: number;
  ly: number;
  gx: number;
  gy: number;
  gazeIn: number;
  headX: number;
  headY: number;
  blinkIn: number;
  blinkP: number;
  sq: number;
  sqV: number;
  hopY: number;
  hopV: number;
  ant: number;
  antV: number;
  prevYaw: number;
  rub: number;
  lean: number;
  flinch: number;
  zIn: number;
  quirk: string | null;
  quirkT: number;
  quirkFx: boolean;
  walk: number;
  walkPh: number;
  pace: number;
  beyond: number;
  facing: number;
  swing: number;
  aL: number;
  aR: number;
  fL: number;
  fR: number;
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
  earIn: number;
  ear: number;
  earSide: number;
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
  wx: unknown;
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
  /** The stored focus session, already checked for age by the caller. */
  focus?: PetFocus;
}

export function emptyWant(): PetWant {
  return { sit: 0, turn: 0, duck: 0, hold: 0, type: 0, up: 0, ears: 0 };
}

/** A fresh live state; `nowMs` is the wall clock, `random` gives [0, 1). */
export function createPetState(nowMs: number, random: () => number, seed: PetStateSeed = {}): PetState {
  return {
    act: 'idle',
    t: 0,
    mood: 'neutral',
    moodT: 0,
    still: 0,
    wasStill: 0,
    sinceMove: 0,
    speed: 0,
    ax: 0,
    ay: 0,
    dir: 0,
    flips: [],
    lx: 0,
    ly: 0,
    gx: 0,
    gy: 0,
    gazeIn: 0,
    headX: 0,
    headY: 0,
    blinkIn: 2,
    blinkP: -1,
    sq: 1,
    sqV: 0,
    hopY: 0,
    hopV: 0,
    ant: 0,
    antV: 0,
    prevYaw: 0,
    rub: 0,
    lean: 0,
    flinch: 0,
    zIn: 0,
    quirk: null,
    quirkT: 0,
    quirkFx: false,
    walk: 0,
    walkPh: 0,
    pace: 60,
    beyond: 0,
    facing: 0,
    swing: 0,
    aL: 0.3,
    aR: 0.3,
    fL: 0,
    fR: 0,
    want: emptyWant(),
    now: { ...emptyWant(), lie: 0, moodPitch: 0, tailCurl: 0, tailLift: 0, cuddle: 0 },
    look: null,
    care: 0,
    caring: false,
    careT: 0,
    nap: 0,
    napSide: 1,
    sulk: 0,
    ignored: 0,
    showT: 0,
    wearIn: 0,
    earIn: 5,
    ear: 0,
    earSide: 0,
    crownT: 0,
    flowerT: 0,
    capT: 0,
    chime: -1,
    beat: false,
    beatFade: 0,
    pulse: 0,
    pulseT: 0,
    downAt: 0,
    downAbs: { x: 0, y: 0 },
    poke: false,
    pokes: [],
    beating: false,
    beatIn: 0,
    refreshBeat: undefined,
    cuddle: false,
    carried: undefined,
    crossUntil: 0,
    warnedAt: -Infinity,
    hardDrops: [],
    brushedAt: [],
    grumpBubble: false,
    waitingBubble: false,
    partnerBubble: false,
    dragonLine: false,
    sayT: 0,
    doze: 0,
    farT: 0,
    far: false,
    work: 0,
    directT: 0,
    snd: 0,
    avg: 0,
    beatMusic: 0,
    music: false,
    musicHello: false,
    musT: 0,
    noteIn: 0,
    touchAt: nowMs,
    call: false,
    wayAt: 0,
    stay: false,
    working: false,
    pocket: false,
    tucked: false,
    dnd: seed.dnd === true,
    fgId: null,
    switches: [],
    offer: null,
    again: null,
    againing: undefined,
    inviting: null,
    quietUntil: 0,
    chatterAfter: 0,
    focus: seed.focus ?? null,
    away: null,
    leaveX: null,
    cushion: false,
    dim: 0,
    windDown: undefined,
    dreamIn: 40 + random() * 50,
    waterT: 0,
    stretchT: 0,
    windAt: 0,
    taskAt: nowMs,
    wx: null,
    wxIn: 20,
    pen: undefined,
    duet: undefined,
    cd: {},
    timers: [],
    clockIn: 3,
    lowBat: false,
  };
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
  if (S.hopY <= 0) {
    S.hopV = v;
    S.sqV = 2.5;
  }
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
