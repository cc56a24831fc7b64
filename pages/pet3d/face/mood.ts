import { faceEyes } from './eyes';
import { faceMouths } from './mouths';
import type { FacePen } from './pen';
import type { FaceSprites } from './sprites';
import type { FaceStyle } from './style';

/** Alpha of the rosy cheeks per mood, before the cheek strength. */
export const FACE_BLUSH: Readonly<Record<string, number>> = Object.freeze({
  neutral: 0.75,
  curious: 0.7,
  happy: 0.94,
  joy: 0.9,
  proud: 0.75,
  love: 1,
  content: 0.95,
  shy: 1,
  wink: 0.92,
  excited: 0.9,
  pout: 0.95,
  cross: 0.88,
  sleepy: 0.65,
  yawn: 0.76,
  sad: 0.48,
  worried: 0.48,
  surprised: 0.5,
  dizzy: 0.55,
  focus: 0.36,
});

/** The eye and line colours of a mood's face, and their glow. */
export function faceMoodColours(st: FaceStyle, mood: string): { eye: string; glow: string } {
  if (mood === 'furious') return { eye: '#ffc0ac', glow: '#ff473b' };
  return { eye: mood === 'cross' ? '#ffe1e9' : st.colours.eyes, glow: st.colours.accent };
}

/**
 * Puts a piece drawn around (0, 0) at (x, y): straight onto the canvas, or,
 * with sprites and a key, as a cached picture snapped to whole pixels.
 */
function place(pen: FacePen, sprites: FaceSprites | null, key: string | null, x: number, y: number, half: readonly [number, number], draw: (pen: FacePen) => void): void {
  const ctx = pen.ctx;
  const image = sprites && key !== null ? sprites.get(key, half[0], half[1], draw) : null;
  if (image) {
    ctx.drawImage(image, Math.round(x) - half[0], Math.round(y) - half[1]);
    return;
  }
  ctx.save();
  ctx.translate(x, y);
  draw(pen);
  ctx.restore();
}

// Half sizes of the pieces' pictures: the drawing plus room for its glow.
const EYE_BOX = [72, 72] as const;
const CHEEK_BOX = [142, 30] as const;
const MOUTH_BOX = [44, 40] as const;

/** Draws the face of a mood: cheeks, both eyes and the mouth. */
export function faceMood(pen: FacePen, st: FaceStyle, mood: string, o: number, gx: number, gy: number, t: number, sprites: FaceSprites | null = null): void {
  const cx = 160 + 15 * gx;
  const ey = 94 + 12 * gy;
  const furious = mood === 'furious';

  const alpha = furious ? 0.85 : (FACE_BLUSH[mood] ?? 0) * st.cheek;
  if (alpha > 0) {
    place(pen, sprites, `c|${mood}`, cx, ey + 38, CHEEK_BOX, (p) => cheeks(p, mood, alpha));
  }

  const { eye, glow } = faceMoodColours(st, mood);
  for (const s of [-1, 1]) {
    // The dizzy spiral turns with time, so it is always drawn afresh.
    const key = mood === 'dizzy' ? null : `e|${mood}|${s}|${o.toFixed(1)}`;
    place(pen, sprites, key, cx + 61 * s, ey, EYE_BOX, (p) => {
      p.ctx.scale(1.22, 1.22);
      p.glow(eye, glow);
      faceEyes(p, st, mood, s, o, t, eye, glow);
    });
  }

  place(pen, sprites, `m|${mood}`, 160 + 12 * gx, 122 + 10 * gy, MOUTH_BOX, (p) => {
    p.glow(eye, glow, 6);
    faceMouths(p, mood, 0, 0);
  });
}

/** Both cheeks around (0, 0): one path each for the fill and the strokes, so the glow is blurred once. */
function cheeks(pen: FacePen, mood: string, alpha: number): void {
  const ctx = pen.ctx;
  const big = mood === 'shy' || mood === 'pout';
  const rx = big ? 24 : 20;
  ctx.save();
  ctx.globalAlpha = alpha;
  pen.glow(mood === 'furious' ? '#dc4d58' : mood === 'cross' ? '#ff7080' : '#ff89a4', '#ff5784', 12);
  ctx.beginPath();
  for (const side of [-1, 1]) {
    ctx.moveTo(98 * side + rx, 0);
    ctx.ellipse(98 * side, 0, rx, big ? 12 : 10, 0, 0, Math.PI * 2);
  }
  ctx.fill();
  pen.noGlow();
  ctx.strokeStyle = '#ffdce3';
  pen.width(3);
  ctx.beginPath();
  for (const side of [-1, 1]) {
    for (const dx of [-6, 4]) {
      const x = 98 * side + dx;
      ctx.moveTo(x - 1, 3);
      ctx.lineTo(x + 3, -3);
    }
  }
  ctx.stroke();
  ctx.restore();
}
