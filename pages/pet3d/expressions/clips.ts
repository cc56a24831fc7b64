import type { PoseRecord } from '../rig/poseRecord';
import { E, S, W } from './clipsEnvelope';

/**
 * A gesture clip: a pose function of the normalised time x = elapsed / dur
 * in [0, 1). A clip writes only the fields it moves; the rest of the frame's
 * record keeps its neutral values.
 */
export interface GestureClip {
  /** Length in seconds. */
  dur: number;
  /** Take-off speed of a hop started with the clip. */
  hop?: number;
  /** A floating symbol released once, at normalised time `emoteAt`. */
  emote?: string;
  emoteAt?: number;
  pose: (x: number, p: PoseRecord) => void;
}

const PI = Math.PI;
const sin = Math.sin;

/** Every gesture clip, by name. */
export const GESTURES: Readonly<Record<string, GestureClip>> = Object.freeze({
  highfive: {
    dur: 7,
    pose(x, p) {
      const n = E(x, 0, 0.067, 0.93, 1);
      p.palm = n;
      p.armR = 1.64 * n;
      p.roll = 0.15 * n;
      p.attn = 1 - 0.79 * n;
      p.tailLift = 0.25 * n;
      p.flick = -0.32 * E(x, 0.29, 0.31, 0.32, 0.35);
    },
  },
  five: {
    dur: 1.48,
    pose(x, p) {
      const w = W(x);
      p.palm = 1 - S(x, 0.12, 0.38);
      p.armR = 1.64 * (1 - S(x, 0.55, 1));
      p.armL = 1.62 * w;
      p.roll = 0.15 * p.palm - 0.14 * w;
      p.bounce = 0.23 * E(x, 0.09, 0.29, 0.31, 0.53);
      p.squish = -0.064 * E(x, 0, 0.07, 0.09, 0.19) - 0.072 * E(x, 0.44, 0.53, 0.55, 0.71);
    },
  },
  stomp: {
    dur: 0.96,
    emote: 'steam',
    emoteAt: 0.49,
    pose(x, p) {
      const n = W(x);
      const a = Math.max(0, sin(PI * Math.min(1, 2 * x)));
      p.armL = p.armR = -0.68 * n;
      p.fwdL = 1.3 * n;
      p.fwdR = 1.5 * n;
      p.stamp = 0.83 * a;
      p.bounce = 0.12 * a;
      p.pitch = 0.19 * n;
      p.roll = x > 0.49 ? 0.085 * n * sin(42 * (x - 0.49)) : 0;
      p.attn = 1 - n;
    },
  },
  furiousStomp: {
    dur: 1.25,
    emote: 'steam',
    emoteAt: 0.52,
    pose(x, p) {
      const n = W(x);
      const a = Math.max(0, sin(PI * Math.min(1, x / 0.52)));
      p.armL = p.armR = 0.46 * n;
      p.fwdL = p.fwdR = 0.65 * n;
      p.stamp = 1.4 * a;
      p.bounce = 0.16 * a;
      p.pitch = 0.25 * n;
      p.yaw = 0.16 * n * sin(55 * x);
      p.sway = x > 0.52 ? 0.16 * n * sin(48 * (x - 0.52)) : 0;
      p.attn = 1 - n;
    },
  },
  wave: {
    dur: 1.95,
    pose(x, p) {
      const n = E(x, 0, 0.2, 0.8, 1);
      const a = sin(8 * PI * (x - 0.18));
      p.armR = (1.66 + 0.37 * a) * n;
      p.armL = 0.13 * n;
      p.roll = -0.17 * n;
      p.sway = 0.08 * n;
      p.yaw = 0.09 * n;
      p.tailLift = 0.24 * n;
      p.flick = -0.3 * E(x, 0.19, 0.27, 0.28, 0.39);
    },
  },
  hop: {
    dur: 0.86,
    hop: 3.2,
    pose(x, p) {
      const n = E(x, 0, 0.16, 0.39, 0.71);
      p.armL = 1.27 * n;
      p.armR = 1.57 * n;
      p.pitch = -0.12 * n + 0.13 * E(x, 0.45, 0.55, 0.57, 0.8);
      p.roll = -0.13 * W(x);
      p.tailLift = 0.38 * n;
    },
  },
  pounce: {
    dur: 1.22,
    pose(x, p) {
      const n = E(x, 0, 0.18, 0.24, 0.37);
      const a = E(x, 0.24, 0.51, 0.53, 0.81);
      p.squish = -0.11 * n + 0.055 * a - 0.085 * E(x, 0.7, 0.81, 0.82, 1);
      p.bounce = 0.28 * a;
      p.pitch = 0.2 * n - 0.22 * a;
      p.armL = 1.28 * a;
      p.armR = 1.61 * a;
      p.ears = 0.48 * n;
      p.tailLift = 0.54 * n;
    },
  },
  cheer: {
    dur: 1.58,
    hop: 4,
    pose(x, p) {
      const n = W(x);
      const a = sin(6 * PI * x);
      p.armL = (1.68 + 0.29 * a) * n;
      p.armR = (1.68 - 0.29 * a) * n;
      p.pitch = -0.16 * n;
      p.roll = 0.084 * a * n;
      p.tailLift = 0.25 * n;
    },
  },
  dance: {
    dur: 3.2,
    pose(x, p) {
      const n = W(x);
      const a = sin(8 * PI * x);
      const o = sin(8 * PI * x - 0.6);
      p.sway = 0.119 * a * n;
      p.yaw = 0.24 * o * n;
      p.armL = (1.23 + 0.73 * o) * n;
      p.armR = (1.23 - 0.73 * o) * n;
      p.bounce = 0.085 * a * a * n;
      p.roll = -0.14 * o * n;
      p.flick = 0.18 * a * n;
      p.tailLift = 0.16 * n;
    },
  },
  twirl: {
    dur: 1.36,
    pose(x, p) {
      const n = E(x, 0, 0.12, 0.14, 0.35);
      const w = W(x);
      p.spin = 2 * PI * S(x, 0.14, 0.87) - 0.26 * n;
      p.squish = -0.075 * n;
      p.attn = 1 - w;
      p.bounce = 0.16 * E(x, 0.2, 0.44, 0.52, 0.8);
      p.armL = 1.19 * w;
      p.armR = 1.62 * w;
      p.roll = 0.12 * w;
    },
  },
  tilt: {
    dur: 2,
    pose(x, p) {
      p.roll = 0.29 * E(x, 0, 0.23, 0.7, 1) - 0.054 * E(x, 0.25, 0.34, 0.36, 0.5);
      p.pitch = -0.08 * W(x);
      p.flick = -0.43 * E(x, 0.26, 0.33, 0.36, 0.48);
    },
  },
  nod: {
    dur: 1.3,
    pose(x, p) {
      p.pitch = 0.2 * sin(4 * PI * (x - 0.13)) * W(x);
    },
  },
  shy: {
    dur: 2.5,
    pose(x, p) {
      const n = W(x);
      p.cheekL = E(x, 0.05, 0.26, 0.72, 0.95);
      p.cheekR = E(x, 0, 0.18, 0.67, 0.89);
      p.yaw = 0.29 * n;
      p.pitch = 0.16 * n;
      p.roll = -0.13 * n;
      p.attn = 1 - n;
      p.sway = 0.047 * n * sin(3 * PI * x);
      p.ears = 0.13 * n;
    },
  },
  nuzzle: {
    dur: 2.15,
    pose(x, p) {
      const n = W(x);
      const a = n * sin(3.2 * PI * x - 0.2);
      p.attn = 1 - n;
      p.pitch = -0.13 * n;
      p.roll = 0.2 * a;
      p.yaw = -0.18 * a;
      p.sway = -0.081 * a;
      p.flick = 0.27 * a;
      p.clasp = n;
      p.tailLift = 0.32 * n;
    },
  },
  blowkiss: {
    dur: 1.95,
    emote: 'heart',
    emoteAt: 0.5,
    pose(x, p) {
      const n = W(x);
      const a = n * S(x, 0.42, 0.68);
      p.cheekR = E(x, 0, 0.24, 0.4, 0.61);
      p.armR = 1.38 * a;
      p.fwdR = 0.86 * a;
      p.roll = -0.13 * n + 0.24 * a;
      p.pitch = -0.18 * a + 0.1 * p.cheekR;
      p.attn = 1 - 0.67 * n;
      p.tailLift = 0.38 * a;
    },
  },
  giggle: {
    dur: 1.45,
    pose(x, p) {
      const n = W(x);
      const a = sin(8 * PI * x);
      p.squish = 0.043 * a * n;
      p.roll = (0.095 + 0.06 * a) * n;
      p.cheekL = n;
      p.armR = (0.35 - 0.35 * a) * n;
    },
  },
  look: {
    dur: 2.6,
    pose(x, p) {
      const w = W(x);
      p.attn = 1 - w;
      p.yaw = 0.75 * w * sin(2 * PI * x);
    },
  },
  peek: {
    dur: 2.85,
    pose(x, p) {
      const n = W(x);
      const a = E(x, 0.33, 0.49, 0.66, 0.84);
      p.coverL = E(x, 0, 0.22, 0.35, 0.53);
      p.coverR = E(x, 0.04, 0.19, 0.58, 0.76);
      p.attn = 1 - n;
      p.sway = -0.075 * a;
      p.roll = 0.18 * a;
      p.pitch = 0.15 * p.coverL - 0.1 * a;
      p.ears = 0.48 * p.coverL;
      p.armL = 1.5 * E(x, 0.48, 0.64, 0.81, 1);
      p.armR = 1.62 * E(x, 0.6, 0.76, 0.82, 1);
      p.bounce = 0.1 * E(x, 0.64, 0.77, 0.79, 0.92);
    },
  },
  stretch: {
    dur: 2.5,
    pose(x, p) {
      const n = E(x, 0, 0.33, 0.72, 0.97);
      const a = n * sin(2 * PI * x);
      p.armL = 1.83 * n + 0.23 * a;
      p.armR = 1.83 * n - 0.23 * a;
      p.roll = 0.23 * a;
      p.pitch = -0.22 * n;
      p.squish = 0.042 * n;
    },
  },
  yawn: {
    dur: 2.6,
    pose(x, p) {
      const n = E(x, 0, 0.3, 0.62, 0.98);
      p.cheekL = n;
      p.armR = 1.43 * n;
      p.pitch = -0.23 * n;
      p.roll = 0.15 * n;
      p.ears = 0.17 * n;
    },
  },
  hum: {
    dur: 3.2,
    pose(x, p) {
      const n = W(x);
      const a = sin(4.5 * PI * x);
      p.sway = 0.067 * a * n;
      p.roll = 0.12 * a * n;
      p.clasp = 0.8 * n;
      p.bounce = 0.034 * a * a * n;
    },
  },
  wiggle: {
    dur: 1.28,
    pose(x, p) {
      const n = W(x) * sin(6 * PI * x);
      p.sway = 0.075 * n;
      p.roll = -0.11 * n;
      p.armR = -0.26 * n;
      p.armL = 0.26 * n;
    },
  },
  shiver: {
    dur: 0.9,
    pose(x, p) {
      const w = W(x);
      p.sway = 0.032 * w * sin(10 * PI * x);
      p.clasp = w;
    },
  },
  hug: {
    dur: 2.7,
    emote: 'heart',
    emoteAt: 0.53,
    pose(x, p) {
      const n = E(x, 0, 0.16, 0.32, 0.56);
      const a = E(x, 0.32, 0.53, 0.82, 1);
      p.armL = p.armR = 1.28 * n;
      p.clasp = a;
      p.sway = 0.055 * a * sin(4 * PI * x);
      p.pitch = 0.12 * a - 0.12 * n;
      p.roll = -0.17 * a;
      p.ears = 0.25 * a;
      p.squish = -0.046 * a;
      p.tailLift = 0.31 * W(x);
      p.attn = 1 - 0.78 * a;
    },
  },
  sip: {
    dur: 2.68,
    pose(x, p) {
      const n = E(x, 0.05, 0.36, 0.7, 0.99);
      const a = sin(8 * PI * x) * E(x, 0.36, 0.4, 0.68, 0.74);
      p.sip = n;
      p.armR = 0.37 * W(x);
      p.pitch = (0.068 + 0.036 * a) * n;
      p.roll = -0.074 * n;
      p.yaw = 0.078 * n;
      p.attn = 1 - n;
    },
  },
  selfhug: {
    dur: 2.8,
    pose(x, p) {
      const n = W(x);
      const a = n * sin(2.6 * PI * x);
      p.clasp = n;
      p.sway = -0.068 * a;
      p.roll = 0.17 * a;
      p.pitch = 0.13 * n;
      p.tailLift = 0.24 * n;
      p.attn = 1 - n;
      p.squish = -0.033 * E(x, 0.19, 0.3, 0.41, 0.63);
    },
  },
  wish: {
    dur: 3.4,
    pose(x, p) {
      const n = W(x);
      p.clasp = n;
      p.pitch = -0.32 * n;
      p.attn = 1 - n;
      p.ears = -0.18 * n;
    },
  },
  sigh: {
    dur: 1.9,
    emote: 'sigh',
    emoteAt: 0.4,
    pose(x, p) {
      const n = E(x, 0.25, 0.54, 0.74, 1);
      p.pitch = 0.227 * n - 0.1 * E(x, 0, 0.18, 0.22, 0.4);
      p.squish = -0.052 * n;
      p.ears = 0.24 * n;
      p.attn = 1 - n;
    },
  },
  chestlook: {
    dur: 2,
    pose(x, p) {
      const n = W(x);
      p.pitch = 0.39 * n;
      p.attn = 1 - n;
      p.fwdL = 0.6 * n;
    },
  },
  bat: {
    dur: 0.73,
    pose(x, p) {
      const n = W(x);
      p.fwdR = 0.86 * E(x, 0.11, 0.49, 0.5, 0.83);
      p.armR = 0.37 * E(x, 0.28, 0.59, 0.63, 0.93);
      p.squish = -0.085 * n;
      p.sway = -0.104 * n;
      p.pitch = 0.19 * n;
    },
  },
  innocent: {
    dur: 3,
    pose(x, p) {
      const n = W(x);
      p.armL = p.armR = -0.35 * n;
      p.fwdL = p.fwdR = -0.55 * n;
      p.yaw = 0.45 * n * sin(1.5 * PI * x);
      p.pitch = -0.15 * n;
      p.attn = 1 - n;
      p.sway = 0.04 * n * sin(2 * PI * x);
    },
  },
} satisfies Record<string, GestureClip>);

/** Clips that desk scenes and partner moments use but a reaction card cannot pick. */
export const SCENE_ONLY_CLIPS: readonly string[] = Object.freeze([
  'highfive',
  'five',
  'furiousStomp',
  'pounce',
  'selfhug',
  'wish',
  'sigh',
  'chestlook',
  'bat',
  'innocent',
]);
