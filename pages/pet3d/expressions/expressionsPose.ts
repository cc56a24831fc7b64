import { clamp, damp, springStep, systemRandom, type RandomSource } from '../../shared';
import { ClipPlayer } from './clipsPlayer';
import { blink, newBlinkState, type BlinkState } from './expressionsBlink';
import { expressionsMoodPose } from './expressionsMoodPose';
import { newPose, type PoseRecord } from '../rig/poseRecord';

interface Turnable {
  rotation: { set(x: number, y: number, z: number): unknown };
}

/** The part of the pet object the per-frame pose drives. */
export interface PosablePet {
  rig: Turnable & { scale: { set(x: number, y: number, z: number): unknown }; position: { y: number } };
  headPivot: Turnable;
  face: { set(mood: string, openness: number, gx: number, gy: number, time: number, fire?: number | null): boolean };
  pose(p: PoseRecord): void;
  lights(time: number, options?: Record<string, unknown>): void;
  tickFx(dt: number, reduced?: boolean): boolean;
  emit(symbol: string, options?: Record<string, unknown>): void;
}

/** One frame's inputs from the page. */
export interface PoseFrame {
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
  /** Extra options for the chest lights (together, beat, pulse, dim). */
  lights?: Record<string, unknown>;
}

export interface ExpressionsPoseOptions {
  /** The desk tilts the head a little less with the gaze than the preview. */
  desk?: boolean;
  /** How fast the gaze follows its target, per second. */
  gazeRate?: number;
  random?: RandomSource;
}

/**
 * What a page keeps between frames to turn pose records into the rig's pose
 * (gaze, squash and hop, damped arms, blinking, the running clip), and the
 * shared rules that do it each frame.
 */
export class ExpressionsPose {
  gx = 0;
  gy = 0;
  /** Squash (1 at rest) and its velocity. */
  sq = 1;
  sqV = 0;
  /** Hop height and speed. */
  h = 0;
  hopV = 0;
  /** Damped arm raises and forward swings: armL, armR, fwdL, fwdR. */
  readonly arms: [number, number, number, number] = [0.3, 0.3, 0, 0];
  readonly blinkState: BlinkState = newBlinkState();
  readonly clip = new ClipPlayer();
  /** The eye openness of the last frame. */
  openness = 1;
  private readonly desk: boolean;
  private readonly gazeRate: number;
  private readonly random: RandomSource;

  constructor(options: ExpressionsPoseOptions = {}) {
    this.desk = options.desk ?? false;
    this.gazeRate = options.gazeRate ?? 7;
    this.random = options.random ?? systemRandom;
  }

  /** Starts a gesture clip; false when the name has none. */
  play(name: string): boolean {
    return this.clip.play(name, this);
  }

  /** A fresh record for this frame, filled by the running clip. */
  record(dt: number, pet: Pick<PosablePet, 'emit'>, reduced: boolean): PoseRecord {
    const p = newPose();
    this.clip.step(dt, p, (s) => pet.emit(s), reduced);
    return p;
  }

  /** Applies a frame's record to the pet with the shared per-frame rules. */
  apply(pet: PosablePet, p: PoseRecord, f: PoseFrame): void {
    const { t, dt, mood, reduced } = f;
    const M = expressionsMoodPose(mood);
    const lie = f.lie ?? 0;

    const look = (v: number): number => (Number.isFinite(v) ? clamp(v, -1, 1) : 0);
    this.gx = clamp(damp(this.gx, look(f.lookX) * p.attn, this.gazeRate, dt), -1, 1);
    this.gy = clamp(damp(this.gy, look(f.lookY) * p.attn, this.gazeRate, dt), -1, 1);

    const dizzy = mood === 'dizzy';
    pet.headPivot.rotation.set(
      (this.desk ? 0.26 : 0.28) * this.gy + p.pitch + M.pitch,
      0.5 * this.gx + p.yaw,
      p.roll + (dizzy && !reduced ? 0.12 * Math.sin(7 * t) : 0),
    );

    this.openness = blink(this.blinkState, dt, this.random);
    pet.face.set(mood, this.openness, this.gx, this.gy, dizzy && reduced ? 0 : t, f.fire);

    const [d, v] = springStep(this.sq - 1, this.sqV, dt, 200, 11);
    this.sq = clamp(1 + d, 0.6, 1.4);
    this.sqV = v;

    if (this.h > 0 || this.hopV > 0) {
      this.hopV -= 14 * dt;
      this.h += this.hopV * dt;
      if (this.h <= 0) {
        this.h = 0;
        this.hopV = 0;
        this.sqV = -2;
      }
    }

    const T = reduced ? 1 + 0.2 * (this.sq - 1) : this.sq + p.squish;
    const breath = reduced ? 0 : f.asleep ? 0.03 * Math.sin(1.2 * t) : 0.015 * Math.sin(2.2 * t);
    const w = 1 / Math.sqrt(Math.max(T, 0.05));
    pet.rig.scale.set(w, T + breath, w);
    pet.rig.position.y = this.h * (reduced ? 0.17 : 1) + p.bounce;
    pet.rig.rotation.set(0, (f.facing ?? 0) + p.spin, p.sway);

    const a = this.arms;
    a[0] = damp(a[0], 0.3 + p.armL, 14, dt);
    a[1] = damp(a[1], 0.3 + p.armR, 14, dt);
    a[2] = damp(a[2], p.fwdL, 14, dt);
    a[3] = damp(a[3], p.fwdR, 14, dt);

    p.armL = a[0];
    p.armR = a[1];
    p.fwdL = a[2];
    p.fwdR = a[3];
    p.stepR = -p.stamp;
    p.ears = M.ears + p.ears;
    p.wag = reduced ? 0 : 0.12 * Math.sin(2.2 * t);
    p.curl = lie + (1 - lie) * M.curl;
    p.tailLift = M.tailLift + p.tailLift;
    p.sit = f.sit ?? 0;
    p.lie = lie;
    pet.pose(p);

    pet.lights(t, { ...f.lights, furious: mood === 'furious' });
    pet.tickFx(dt, reduced);
  }
}
