// Stand-ins for the expressions module's shared pose rules (reduced-motion
// damping, blinking and the mood pose offsets). Replace these with the
// expressions module's own once `pages/pet3d` exports them.
import type { PoseRecord } from '../pet3d';

/** Reduced-motion damping of a clip pose, in place. */
export function calmPoseInPlace(p: PoseRecord): void {
  p.spin = 0;
  p.flick = 0;
  p.squish = 0;
  p.sway *= 0.22;
  p.bounce *= 0.15;
  p.yaw *= 0.5;
  p.roll *= 0.5;
  p.pitch *= 0.6;
  p.stamp *= 0.35;
  p.ears *= 0.5;
}

function smooth(x: number, a: number, b: number): number {
  const u = Math.min(1, Math.max(0, (x - a) / (b - a)));
  return u * u * (3 - 2 * u);
}

/** Advances a blink; returns eye openness 0..1. */
export function blinkStep(s: { blinkIn: number; blinkP: number }, dt: number, random: () => number): number {
  if (s.blinkP < 0) {
    s.blinkIn -= dt;
    if (s.blinkIn <= 0) s.blinkP = 0;
    return 1;
  }
  s.blinkP += dt / 0.21;
  if (s.blinkP >= 1) {
    s.blinkP = -1;
    s.blinkIn = random() < 0.16 ? 0.16 : 2 + 4 * random();
    return 1;
  }
  const x = s.blinkP;
  return 1 - smooth(x, 0, 0.33) * (1 - smooth(x, 0.46, 1));
}

export interface MoodOffsets {
  pitch: number;
  ears: number;
  tailLift: number;
  curl: number;
}

const NONE: MoodOffsets = Object.freeze({ pitch: 0, ears: 0, tailLift: 0, curl: 0 });
const EARS_04: MoodOffsets = Object.freeze({ pitch: 0, ears: 0.4, tailLift: 0, curl: 0 });

const OFFSETS: Readonly<Record<string, MoodOffsets>> = Object.freeze({
  proud: Object.freeze({ pitch: -0.17, ears: -0.13, tailLift: 0.32, curl: 0 }),
  shy: Object.freeze({ pitch: 0, ears: 0.3, tailLift: 0, curl: 0.32 }),
  worried: Object.freeze({ pitch: 0.15, ears: 0.52, tailLift: 0, curl: 0.46 }),
  content: EARS_04,
  sleepy: EARS_04,
  yawn: EARS_04,
  sad: EARS_04,
  pout: EARS_04,
  cross: Object.freeze({ pitch: 0, ears: 0.65, tailLift: 0, curl: 0 }),
  furious: Object.freeze({ pitch: 0, ears: 0.94, tailLift: 0, curl: 0 }),
});

/** The pose offsets a mood adds; nothing for most moods. */
export function moodOffsets(mood: string): MoodOffsets {
  return OFFSETS[mood] ?? NONE;
}
