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

/** Writes the mix of `a` and `b` at `t` into `out` (which may be `a` or `b`) and returns it. */
function mixInto(out: Rgb, a: Rgb, b: Rgb, t: number): Rgb {
  const r = a[0] + (b[0] - a[0]) * t;
  const g = a[1] + (b[1] - a[1]) * t;
  const bl = a[2] + (b[2] - a[2]) * t;
  out[0] = r;
  out[1] = g;
  out[2] = bl;
  return out;
}

function setRgb(out: Rgb, r: number, g: number, b: number): void {
  out[0] = r;
  out[1] = g;
  out[2] = b;
}

/** A frame to fill, so that a caller lighting the chest every frame keeps one. */
export function chestLightsFrame(): ChestLightsFrame {
  return { heart: [0, 0, 0], heartScale: 0, badge: [0, 0, 0], badgeScale: 0, glow: [0, 0, 0], glowOpacity: 0, pale: [0, 0, 0] };
}

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const clamp01 = (v: number): number => Math.min(1, Math.max(0, v));

/**
 * The chest heart's light at time t: slow breathing, or while beating a
 * double heartbeat ("together"); a tint from fury, a badge's mood or the beat.
 */
export function chestLights(t: number, o: ChestLightsOptions, c: ChestLightsColours, out: ChestLightsFrame = chestLightsFrame()): ChestLightsFrame {
  const beat = num(o.beat);
  const pulse = num(o.pulse);
  const furious = o.furious === true;
  const J = 1 - 0.6 * num(o.dim);
  const beating = o.together === true || pulse > 0;
  const Y = beating ? Math.max(Math.max(0, Math.sin(4.8 * t)) ** 4, 0.68 * Math.max(0, Math.sin(4.8 * t - 1)) ** 5) : 0;
  const L = beating ? Math.max(o.together ? Y : 0, Y * pulse) : 0.5 + 0.5 * Math.sin(1.6 * t);
  const tint = furious ? RED : c.mood ? c.mood : beating ? PINK : null;

  if (tint) {
    const e = beating ? 1 + 0.32 * L : 1;
    const w = 0.75 + 0.25 * L;
    mixInto(out.heart, tint, WHITE, 0.35 * L);
    out.heartScale = 0.215 * e;
    setRgb(out.badge, w, w, w);
    out.badgeScale = 1 + 0.55 * (e - 1);
    setRgb(out.glow, tint[0], tint[1], tint[2]);
    out.glowOpacity = Math.min(0.96, (0.33 + 0.58 * L) * J + 0.14 * pulse);
  } else {
    mixInto(out.heart, mixInto(out.heart, c.accent, c.body, 0.3), c.accent, L * J);
    out.heartScale = 0.215;
    setRgb(out.badge, 1, 1, 1);
    out.badgeScale = 1;
    setRgb(out.glow, c.accent[0], c.accent[1], c.accent[2]);
    out.glowOpacity = (0.2 + 0.28 * L) * J;
  }
  const pale = out.pale;
  if (furious) setRgb(pale, RED[0] * J, RED[1] * J, RED[2] * J);
  else {
    mixInto(pale, c.accent, WHITE, 0.18);
    setRgb(pale, pale[0] * J, pale[1] * J, pale[2] * J);
    mixInto(pale, pale, WHITE, clamp01(beat + 0.8 * pulse * Y));
  }
  return out;
}
