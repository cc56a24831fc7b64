import { clamp, systemRandom, type RandomSource } from '../../shared';
import { ClipPlayer } from './clipsPlayer';
import {
  applyPoseFrame,
  clipMood,
  createPoseFrame,
  newPoseInput,
  newPoseMotion,
  posePet,
  type PosablePet,
  type PoseFrame,
  type PoseMotion,
} from './posePipeline';
import { newPose, type PoseRecord } from '../rig/poseRecord';

/** One frame's inputs from a page that poses the pet by hand (the development view, fixtures). */
export interface ExpressionsInput {
  /** Page time and frame time, seconds. */
  t: number;
  dt: number;
  /** The mood shown. */
  mood: string;
  /** Where the head wants to look, each in [-1, 1]. */
  lookX: number;
  lookY: number;
  reduced: boolean;
  /** The page's turn of the body about y. */
  facing?: number;
  sit?: number;
  lie?: number;
  /** Asleep on the desk: slower, deeper breathing. */
  asleep?: boolean;
  /** Dragon fire, passed to the face. */
  fire?: number | null;
  /** The face screen's picture instead of the face, and its data; left out, the page shows screens itself. */
  picture?: string | null;
  pictureArg?: unknown;
  /** Both hearts beat together. */
  together?: boolean;
  /** The frame shows the cushion and duet props as the pet window does; left out, the page shows props itself. */
  props?: boolean;
}

export interface ExpressionsPoseOptions {
  /** How fast the gaze follows its target, per second. */
  gazeRate?: number;
  random?: RandomSource;
}

const look = (v: number): number => (Number.isFinite(v) ? clamp(v, -1, 1) : 0);

/**
 * What a page keeps between frames to pose the pet by hand: the running
 * gesture clip and the motion of the shared pose rules, which turn each
 * frame's record into the same frame the pet window draws.
 */
export class ExpressionsPose {
  readonly motion: PoseMotion = newPoseMotion();
  readonly clip = new ClipPlayer();
  /** The frame last put on the pet. */
  readonly frame: PoseFrame = createPoseFrame();
  private readonly input = newPoseInput();
  private readonly random: RandomSource;

  constructor(options: ExpressionsPoseOptions = {}) {
    this.input.gazeRate = options.gazeRate ?? 7;
    this.random = options.random ?? systemRandom;
  }

  /** Starts a gesture clip; false when the name has none. */
  play(name: string): boolean {
    return this.clip.play(name, this.motion);
  }

  /** A fresh record for this frame, filled by the running clip. */
  record(dt: number, pet: Pick<PosablePet, 'emit'>, reduced: boolean): PoseRecord {
    const p = newPose();
    this.clip.step(dt, p, (s) => pet.emit(s), reduced);
    return p;
  }

  /** Runs the shared pose rules on a frame's record and puts the frame on the pet. */
  apply(pet: PosablePet, p: PoseRecord, e: ExpressionsInput): void {
    const i = this.input;
    i.time = e.t;
    i.dt = e.dt;
    i.reduced = e.reduced;
    i.asleep = e.asleep === true;
    i.mood = clipMood(e.mood, p);
    i.lookAtX = look(e.lookX) * p.attn;
    i.lookAtY = look(e.lookY) * p.attn;
    i.sit = e.sit ?? 0;
    i.lie = e.lie ?? 0;
    i.facing = e.facing ?? 0;
    i.armL = 0.3 + p.armL;
    i.armR = 0.3 + p.armR;
    i.fwdL = p.fwdL;
    i.fwdR = p.fwdR;
    i.stepL = p.stepL;
    i.stepR = -p.stamp;
    i.picture = e.picture ?? null;
    i.pictureArg = e.pictureArg;
    i.fire = e.fire ?? null;
    const f = this.frame;
    posePet(this.motion, p, i, f, this.random);
    f.duet = e.together === true;
    applyPoseFrame(pet, f, e.dt, e.t, e.reduced, { screen: e.picture !== undefined, props: e.props === true });
  }
}
