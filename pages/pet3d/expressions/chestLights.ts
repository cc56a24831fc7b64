/** An sRGB colour with channels in [0, 1]. */
export type Rgb = [number, number, number];

/** The options of the pet object's `lights`. */
export interface ChestLightsOptions {
  /** The two pets are together: the heart beats. */
  together?: boolean;
  /** A flash of the pale parts, 0 to 1. */
  beat?: number;
  /** Heartbeat strength, 0 to 1. */
  pulse?: number;
  /** Dimming, 0 to 1. */
  dim?: number;
  furious?: boolean;
}

/** The chest's colours from the rig: its accent and body, and the mood colour while a badge shows. */
export interface ChestLightsColours {
  accent: Rgb;
  body: Rgb;
  /** The badge's mood colour, or null without a badge. */
  mood: Rgb | null;
}

/** Everything the lights set on the chest and the pale flat parts this frame. */
export interface ChestLightsFrame {
  heart: Rgb;
  heartScale: number;
  badge: Rgb;
  badgeScale: number;
  glow: Rgb;
  glowOpacity: number;
  pale: Rgb;
}

const RED: Rgb = [0xff / 255, 0x49 / 255, 0x4c / 255];
const PINK: Rgb = [0xff / 255, 0x42 / 255, 0x8a / 255];
const WHITE: Rgb = [1, 1, 1];

function mix(a: Rgb, b: Rgb, t: number): Rgb {
  return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t];
}

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const clamp01 = (v: number): number => Math.min(1, Math.max(0, v));

/**
 * The chest heart's light at time t: slow breathing, or while beating a
 * double heartbeat ("together"); a tint from fury, a badge's mood or the beat.
 */
export function chestLights(t: number, o: ChestLightsOptions, c: ChestLightsColours): ChestLightsFrame {
  const beat = num(o.beat);
  const pulse = num(o.pulse);
  const furious = o.furious === true;
  const J = 1 - 0.6 * num(o.dim);
  const beating = o.together === true || pulse > 0;
  const Y = beating ? Math.max(Math.max(0, Math.sin(4.8 * t)) ** 4, 0.68 * Math.max(0, Math.sin(4.8 * t - 1)) ** 5) : 0;
  const L = beating ? Math.max(o.together ? Y : 0, Y * pulse) : 0.5 + 0.5 * Math.sin(1.6 * t);
  const tint = furious ? RED : c.mood ? c.mood : beating ? PINK : null;

  let frame: Omit<ChestLightsFrame, 'pale'>;
  if (tint) {
    const e = beating ? 1 + 0.32 * L : 1;
    const w = 0.75 + 0.25 * L;
    frame = {
      heart: mix(tint, WHITE, 0.35 * L),
      heartScale: 0.215 * e,
      badge: [w, w, w],
      badgeScale: 1 + 0.55 * (e - 1),
      glow: tint,
      glowOpacity: Math.min(0.96, (0.33 + 0.58 * L) * J + 0.14 * pulse),
    };
  } else {
    frame = {
      heart: mix(mix(c.accent, c.body, 0.3), c.accent, L * J),
      heartScale: 0.215,
      badge: WHITE,
      badgeScale: 1,
      glow: c.accent,
      glowOpacity: (0.2 + 0.28 * L) * J,
    };
  }
  const base = furious ? RED : mix(c.accent, WHITE, 0.18);
  const dimmed: Rgb = [base[0] * J, base[1] * J, base[2] * J];
  const pale = furious ? dimmed : mix(dimmed, WHITE, clamp01(beat + 0.8 * pulse * Y));
  return { ...frame, pale };
}
