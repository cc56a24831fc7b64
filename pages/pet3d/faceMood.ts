import { faceEyes } from './faceEyes';
import { faceMouths } from './faceMouths';
import type { FacePen } from './facePen';
import type { FaceStyle } from './faceStyle';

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

/** Draws the face of a mood: cheeks, both eyes and the mouth. */
export function faceMood(pen: FacePen, st: FaceStyle, mood: string, o: number, gx: number, gy: number, t: number): void {
  const ctx = pen.ctx;
  const cx = 160 + 15 * gx;
  const ey = 94 + 12 * gy;
  const furious = mood === 'furious';

  const alpha = furious ? 0.85 : (FACE_BLUSH[mood] ?? 0) * st.cheek;
  if (alpha > 0) {
    const big = mood === 'shy' || mood === 'pout';
    // Both cheeks in one path each for the fill and the strokes: the glow is
    // blurred once, not once per shape.
    ctx.save();
    ctx.globalAlpha = alpha;
    pen.glow(furious ? '#dc4d58' : mood === 'cross' ? '#ff7080' : '#ff89a4', '#ff5784', 12);
    ctx.beginPath();
    for (const side of [-1, 1]) {
      const x = cx + 98 * side;
      const rx = big ? 24 : 20;
      ctx.moveTo(x + rx, ey + 38);
      ctx.ellipse(x, ey + 38, rx, big ? 12 : 10, 0, 0, Math.PI * 2);
    }
    ctx.fill();
    pen.noGlow();
    ctx.strokeStyle = '#ffdce3';
    pen.width(3);
    ctx.beginPath();
    for (const side of [-1, 1]) {
      for (const dx of [-6, 4]) {
        const x = cx + 98 * side + dx;
        ctx.moveTo(x - 1, ey + 41);
        ctx.lineTo(x + 3, ey + 35);
      }
    }
    ctx.stroke();
    ctx.restore();
  }

  const { eye, glow } = faceMoodColours(st, mood);
  for (const s of [-1, 1]) {
    ctx.save();
    ctx.translate(cx + 61 * s, ey);
    ctx.scale(1.22, 1.22);
    pen.glow(eye, glow);
    faceEyes(pen, st, mood, s, o, t, eye, glow);
    ctx.restore();
  }

  pen.glow(eye, glow, 6);
  faceMouths(pen, mood, 160 + 12 * gx, 122 + 10 * gy);
}
