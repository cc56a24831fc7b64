// The per-frame pose rules, once for every page that poses the pet: gaze and
// head, the antenna's spring, blinking, squash and hop, breathing, the dizzy
// roll, body height and turn, the damped arms, ear flicks and the record the
// rig is given. The pet window and the development view both fill one
// `PoseFrame` through `posePet` and put it on the rig with `applyPoseFrame`,
// so the development view shows exactly what the desk shows. DOM-free: the
// rules run in Node tests as they run in the pages.
import { clamp, damp, springStep, type RandomSource } from '../../shared';
import { blink, type BlinkState } from './blink';
import { expressionsMoodPose } from './moodPose';
import { newPose, type PoseRecord } from '../rig/poseRecord';

/**
 * Everything the rig is given for one frame. One frame object lives as long
 * as its page and is rewritten in place, so a resting pet allocates nothing
 * per frame.
 */
export interface PoseFrame {
  /** The pose record for the rig's `pose`. */
  rec: PoseRecord;
  /** Head pivot rotation (x pitch, y yaw, z roll). */
  headX: number;
  headY: number;
  headZ: number;
  antennaZ: number;
  scaleXZ: number;
  scaleY: number;
  rigY: number;
  rigYaw: number;
  rigRoll: number;
  rootY: number;
  shadow: boolean;
  faceMood: string;
  eyeOpen: number;
  gazeX: number;
  gazeY: number;
  /** Animation time for the face; 0 freezes it. */
  faceTime: number;
  /** How far behind the frame's time the slow resting motions were read (see `PoseInput.ambientHz`); the heart's glow follows. */
  ambientLag: number;
  /** Dragon fire for the face, 0 to 1, or null. */
  fire: number | null;
  /** The picture on the face screen instead of the face (a dream, the clock, "mail"), or null. */
  picture: string | null;
  pictureArg: unknown;
  cushion: boolean;
  duet: boolean;
  lightBeat: number;
  lightPulse: number;
  lightDim: number;
  furious: boolean;
  /** Set by `applyPoseFrame`: the face still animates. */
  faceAnimates: boolean;
  /** Set by `applyPoseFrame`: floating symbols or props still move. */
  fxAlive: boolean;
}

export function createPoseFrame(): PoseFrame {
  return {
    rec: newPose(),
    headX: 0,
    headY: 0,
    headZ: 0,
    antennaZ: 0,
    scaleXZ: 1,
    scaleY: 1,
    rigY: 0,
    rigYaw: 0,
    rigRoll: 0,
    rootY: 0,
    shadow: true,
    faceMood: 'neutral',
    eyeOpen: 1,
    gazeX: 0,
    gazeY: 0,
    faceTime: 0,
    ambientLag: 0,
    fire: null,
    picture: null,
    pictureArg: undefined,
    cushion: false,
    duet: false,
    lightBeat: 0,
    lightPulse: 0,
    lightDim: 0,
    furious: false,
    faceAnimates: false,
    fxAlive: false,
  };
}

/** What the pose rules keep from one frame to the next. */
export interface PoseMotion extends BlinkState {
  /** Where the eyes look, each in [-1, 1]. */
  lookX: number;
  lookY: number;
  /** Where the head points; it follows the eyes more slowly. */
  headLookX: number;
  headLookY: number;
  /** Body squash (1 at rest) and its velocity. */
  squash: number;
  squashVelocity: number;
  /** Hop height and upward speed. */
  hopY: number;
  hopV: number;
  /** The antenna's bend, its velocity, and the head yaw it last swung against. */
  antenna: number;
  antennaVelocity: number;
  lastHeadYaw: number;
  /** The mood's head pitch and tail pose, eased. */
  moodPitch: number;
  tailCurl: number;
  tailLift: number;
  /** Damped arm raises and forward swings. */
  armL: number;
  armR: number;
  fwdL: number;
  fwdR: number;
  /** An ear flick under way (1 down to 0), the seconds to the next and its side. */
  earFlick: number;
  earFlickIn: number;
  earFlickSide: number;
}

/** The motion of a pet standing at rest. */
export function newPoseMotion(): PoseMotion {
  return {
    blinkIn: 2,
    blinkPhase: -1,
    lookX: 0,
    lookY: 0,
    headLookX: 0,
    headLookY: 0,
    squash: 1,
    squashVelocity: 0,
    hopY: 0,
    hopV: 0,
    antenna: 0,
    antennaVelocity: 0,
    lastHeadYaw: 0,
    moodPitch: 0,
    tailCurl: 0,
    tailLift: 0,
    armL: 0.3,
    armR: 0.3,
    fwdL: 0,
    fwdR: 0,
    earFlick: 0,
    earFlickIn: 5,
    earFlickSide: 0,
  };
}

/** Hops with upward speed `v` when on the ground; the body stretches as it leaves. */
export function hopTakeOff(m: Pick<PoseMotion, 'hopY' | 'hopV' | 'squashVelocity'>, v: number): void {
  if (m.hopY <= 0) {
    m.hopV = v;
    m.squashVelocity = 2.5;
  }
}

/** The mood the face shows: a running clip's suggestion while the pet's own mood is neutral. */
export function clipMood(mood: string, rec: PoseRecord): string {
  return mood === 'neutral' && rec.mood ? rec.mood : mood;
}

/**
 * One frame's inputs besides the clip's record. A page keeps one and
 * rewrites it each frame; `newPoseInput` gives the values of a pet standing
 * on its own, which is all the development view changes.
 */
export interface PoseInput {
  /** Page time and frame time, seconds. */
  time: number;
  dt: number;
  /**
   * How often (per second) the slow resting motions (breathing, the tail's
   * idle sway, the chest heart's glow) take a new value; 0 follows every
   * frame. A resting pet on a slow renderer reads them on a coarser beat, so
   * that they all change in the same frames instead of each in its own.
   */
  ambientHz: number;
  reduced: boolean;
  asleep: boolean;
  /** The mood on the face (see `clipMood`). */
  mood: string;
  /** Where the eyes should look, each in [-1, 1], and how fast they get there (per second). */
  lookAtX: number;
  lookAtY: number;
  gazeRate: number;
  held: boolean;
  falling: boolean;
  /** How far the pet leans into a stroke (0 to 1), and that lean signed toward the hand. */
  lean: number;
  leanRoll: number;
  /** Eased sit and lie, 0 to 1, and the side the pet lies on (±1). */
  sit: number;
  lie: number;
  napSide: number;
  /** Extra body height from walking. */
  bob: number;
  /** The body's turn about y. */
  facing: number;
  /** Extra roll from swinging and walking; reduced motion leaves it out. */
  swayExtra: number;
  /** Arm targets (raise and forward swing) and leg steps. */
  armL: number;
  armR: number;
  fwdL: number;
  fwdR: number;
  stepL: number;
  stepR: number;
  /** Extra ear lift. */
  ears: number;
  /** A flinch's seconds left; the eyes squeeze while it is fresh. */
  flinch: number;
  picture: string | null;
  pictureArg: unknown;
  /** The face holds still (a sealed letter shown where motion is kept low). */
  faceFrozen: boolean;
  fire: number | null;
}

export function newPoseInput(): PoseInput {
  return {
    time: 0,
    dt: 0,
    ambientHz: 0,
    reduced: false,
    asleep: false,
    mood: 'neutral',
    lookAtX: 0,
    lookAtY: 0,
    gazeRate: 7,
    held: false,
    falling: false,
    lean: 0,
    leanRoll: 0,
    sit: 0,
    lie: 0,
    napSide: 1,
    bob: 0,
    facing: 0,
    swayExtra: 0,
    armL: 0.3,
    armR: 0.3,
    fwdL: 0,
    fwdR: 0,
    stepL: 0,
    stepR: 0,
    ears: 0,
    flinch: 0,
    picture: null,
    pictureArg: undefined,
    faceFrozen: false,
    fire: null,
  };
}

const HAPPY_WAG = new Set(['happy', 'joy', 'love', 'excited']);

/**
 * Runs the pose rules for one frame: advances `m`, finishes `rec` (the clip's
 * record, already filled) and writes the frame `f`. `random` times blinks and
 * ear flicks.
 */
export function posePet(m: PoseMotion, rec: PoseRecord, i: PoseInput, f: PoseFrame, random: RandomSource): void {
  if (f.rec !== rec) Object.assign(f.rec, rec);
  f.ambientLag = i.ambientHz > 0 ? i.time - Math.floor(i.time * i.ambientHz) / i.ambientHz : 0;
  const out = f.rec;
  const yaw = headStage(m, out, i, f);
  antennaStage(m, i, f, yaw);
  eyeStage(m, i, f, random);
  bodyStage(m, out, i, f);
  armStage(m, i, random);
  recordStage(m, out, i, f);
}

/** Gaze, the mood's head pitch and the head; returns the head's yaw. */
function headStage(m: PoseMotion, rec: PoseRecord, i: PoseInput, f: PoseFrame): number {
  const dt = i.dt;
  m.lookX = damp(m.lookX, i.lookAtX, i.gazeRate, dt);
  m.lookY = damp(m.lookY, i.lookAtY, i.gazeRate, dt);
  m.headLookX = damp(m.headLookX, m.lookX, 7, dt);
  m.headLookY = damp(m.headLookY, m.lookY, 7, dt);
  const mo = expressionsMoodPose(i.mood);
  m.moodPitch = damp(m.moodPitch, mo.pitch, 8, dt);
  m.tailCurl = damp(m.tailCurl, mo.curl, 6, dt);
  m.tailLift = damp(m.tailLift, mo.tailLift, 6, dt);
  const yaw = 0.5 * m.headLookX + rec.yaw - i.lie * i.napSide * 0.34;
  f.headX = 0.26 * m.headLookY + rec.pitch + m.moodPitch - (i.held ? 0.25 : 0) - 0.08 * i.lean;
  f.headY = yaw;
  const dizzy = i.mood === 'dizzy' && !i.reduced ? 0.12 * Math.sin(7 * i.time) : 0;
  f.headZ = rec.roll - 0.2 * i.leanRoll + dizzy + i.lie * i.napSide * 0.16;
  return yaw;
}

/** The antenna swings against head turns and hops. */
function antennaStage(m: PoseMotion, i: PoseInput, f: PoseFrame, yaw: number): void {
  const kick = 14 * (m.lastHeadYaw - yaw) - 2 * m.hopV * i.dt;
  const a = springStep(m.antenna, m.antennaVelocity + kick, i.dt, 140, 9);
  m.antenna = clamp(a[0], -0.9, 0.9);
  m.antennaVelocity = a[1];
  m.lastHeadYaw = yaw;
  f.antennaZ = i.reduced ? 0 : m.antenna;
}

/** Eyes and face. Closed eyes do not blink: a sleeping pet must be able to rest completely. */
function eyeStage(m: PoseMotion, i: PoseInput, f: PoseFrame, random: RandomSource): void {
  let open = i.asleep ? 1 : blink(m, i.dt, random);
  if (i.asleep) m.blinkPhase = -1;
  if (i.flinch > 0.16) open = Math.min(open, (0.27 - i.flinch) * 9);
  f.faceMood = i.mood;
  f.eyeOpen = open;
  f.gazeX = m.lookX;
  f.gazeY = m.lookY;
  const picture = i.picture;
  const frozen = i.faceFrozen || (i.reduced && (picture === 'stars' || (i.mood === 'dizzy' && picture === null)));
  f.faceTime = frozen ? 0 : i.time;
  f.fire = i.fire;
  f.picture = picture;
  f.pictureArg = i.pictureArg;
}

/** Squash and hop, body scale keeping the volume, breathing, height and turn. */
function bodyStage(m: PoseMotion, rec: PoseRecord, i: PoseInput, f: PoseFrame): void {
  const dt = i.dt;
  const reduced = i.reduced;
  const q = springStep(m.squash - 1, m.squashVelocity, dt, 200, 11);
  m.squash = clamp(1 + q[0], 0.6, 1.4);
  m.squashVelocity = q[1];
  if (m.hopY > 0 || m.hopV > 0) {
    m.hopV -= 14 * dt;
    m.hopY += m.hopV * dt;
    if (m.hopY <= 0) {
      // Landing squashes the body.
      m.hopY = 0;
      m.hopV = 0;
      m.squashVelocity = -2;
    }
  }
  const T = reduced ? 1 + 0.2 * (m.squash - 1) : m.squash + rec.squish;
  const at = i.time - f.ambientLag;
  const breath = reduced ? 0 : i.asleep ? 0.03 * Math.sin(1.2 * at) : 0.015 * Math.sin(2.2 * at);
  f.scaleXZ = 1 / Math.sqrt(Math.max(T, 0.05));
  f.scaleY = T + breath;
  // The clip's bounce is already calmed with the pose; reduced motion scales the hop and the bob.
  f.rigY = rec.bounce + (m.hopY + i.bob) * (reduced ? 0.17 : 1);
  f.rigYaw = i.facing + rec.spin;
  f.rigRoll = rec.sway + (reduced ? 0 : i.swayExtra);
  f.rootY = 0;
  f.shadow = !i.held && !i.falling;
}

/** Arms ease toward their targets; the ears flick now and then. */
function armStage(m: PoseMotion, i: PoseInput, random: RandomSource): void {
  const dt = i.dt;
  m.armL = damp(m.armL, i.armL, 14, dt);
  m.armR = damp(m.armR, i.armR, 14, dt);
  m.fwdL = damp(m.fwdL, i.fwdL, 14, dt);
  m.fwdR = damp(m.fwdR, i.fwdR, 14, dt);
  m.earFlickIn -= dt;
  if (m.earFlickIn <= 0) {
    m.earFlickIn = 4 + random() * 7;
    m.earFlick = 1;
    m.earFlickSide = random() < 0.5 ? -1 : 1;
  }
  if (m.earFlick > 0) m.earFlick = Math.max(0, m.earFlick - 2.8 * dt);
}

/** The record the rig is given. */
function recordStage(m: PoseMotion, rec: PoseRecord, i: PoseInput, f: PoseFrame): void {
  const reduced = i.reduced;
  const asleep = i.asleep;
  const time = i.time;
  const mo = expressionsMoodPose(i.mood);
  const clipFlick = rec.flick;
  rec.armL = m.armL;
  rec.armR = m.armR;
  rec.fwdL = m.fwdL;
  rec.fwdR = m.fwdR;
  rec.stepL = i.stepL;
  rec.stepR = i.stepR;
  rec.sit = i.sit;
  rec.lie = i.lie;
  rec.wag = asleep || reduced ? 0 : HAPPY_WAG.has(i.mood) ? Math.sin(time * 7) * 0.32 : Math.sin((time - f.ambientLag) * 2.2) * 0.12;
  rec.curl = i.lie * i.napSide + (1 - i.lie) * m.tailCurl;
  rec.tailLift = m.tailLift + rec.tailLift + 0.24 * i.lean;
  rec.ears = mo.ears + rec.ears + i.ears - (reduced ? 0 : 0.03 * m.hopV);
  rec.flick = reduced || asleep ? 0 : clipFlick + 0.36 * Math.sin(Math.PI * m.earFlick) * (m.earFlickSide || 0);
  f.furious = i.mood === 'furious';
}

interface Turnable {
  rotation: { set(x: number, y: number, z: number): unknown };
}

/** The part of the pet object a frame is put on. */
export interface PosablePet {
  root: { position: { y: number } };
  rig: Turnable & { scale: { set(x: number, y: number, z: number): unknown }; position: { y: number } };
  headPivot: Turnable;
  antenna: { rotation: { z: number } };
  shadow: { visible: boolean };
  face: {
    readonly showing: string | null;
    show(name?: string | null, data?: unknown): void;
    set(mood: string, openness: number, gx: number, gy: number, time: number, fire?: number | null): boolean;
  };
  pose(p: PoseRecord): void;
  show(prop: string, on?: boolean): void;
  lights(time: number, options?: Record<string, unknown>): void;
  tickFx(dt: number, reduced?: boolean): boolean;
  emit(symbol: string, options?: Record<string, unknown>): void;
}

// The picture last put on each pet's face screen, so the screen is told only
// when it changes (telling it again would restart a dream's fade), and the
// cushion and duet props last shown.
const shownArg = new WeakMap<PosablePet, unknown>();
const shownProps = new WeakMap<PosablePet, { cushion: boolean; duet: boolean }>();

/** What of the pet a frame takes over; a page that shows face screens or props itself leaves them out. */
export interface PoseFrameParts {
  screen?: boolean;
  props?: boolean;
}

const ALL_PARTS: PoseFrameParts = Object.freeze({ screen: true, props: true });
// Refilled for every frame; the lights read it and keep nothing of it.
const lightsOptions = { together: false, beat: 0, pulse: 0, dim: 0, duet: false, furious: false, cushion: false };

/**
 * Puts one frame on the rig: joints, head, body squash and sway, the face
 * screen, the cushion and the duet, the chest lights and the floating symbols.
 * Sets `faceAnimates` and `fxAlive`, so the frame loop knows whether the pet
 * is calm yet.
 */
export function applyPoseFrame(pet: PosablePet, f: PoseFrame, dt: number, time: number, reduced: boolean, parts = ALL_PARTS): void {
  // The body's height and turn first: posing the shadow reads this frame's height.
  pet.rig.scale.set(f.scaleXZ, f.scaleY, f.scaleXZ);
  pet.rig.position.y = f.rigY;
  pet.rig.rotation.set(0, f.rigYaw, f.rigRoll);
  pet.root.position.y = f.rootY;
  pet.pose(f.rec);
  if (parts.screen && (pet.face.showing !== f.picture || shownArg.get(pet) !== f.pictureArg)) {
    pet.face.show(f.picture, f.pictureArg);
    shownArg.set(pet, f.pictureArg);
  }
  if (parts.props) {
    const shown = shownProps.get(pet) ?? { cushion: false, duet: false };
    if (shown.cushion !== f.cushion) pet.show('cushion', f.cushion);
    if (shown.duet !== f.duet) pet.show('duet', f.duet);
    if (shown.cushion !== f.cushion || shown.duet !== f.duet) shownProps.set(pet, { cushion: f.cushion, duet: f.duet });
  }
  pet.headPivot.rotation.set(f.headX, f.headY, f.headZ);
  pet.antenna.rotation.z = f.antennaZ;
  pet.shadow.visible = f.shadow;
  f.faceAnimates = pet.face.set(f.faceMood, f.eyeOpen, f.gazeX, f.gazeY, f.faceTime, f.fire);
  // A heartbeat keeps its own quick time; only the slow glow follows the resting beat.
  const beating = f.duet || f.lightPulse > 0 || f.lightBeat > 0;
  const o = lightsOptions;
  o.together = o.duet = f.duet;
  o.beat = f.lightBeat;
  o.pulse = f.lightPulse;
  o.dim = f.lightDim;
  o.furious = f.furious;
  o.cushion = f.cushion;
  pet.lights(beating ? time : time - f.ambientLag, o);
  f.fxAlive = pet.tickFx(dt, reduced);
}
