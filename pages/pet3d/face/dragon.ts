import { faceEyes } from './eyes';
import { faceMouths } from './mouths';
import type { FacePen } from './pen';
import type { FaceStyle } from './style';

/** Moods whose own eyes the dragon keeps while it is not breathing fire. */
const OWN_EYES = new Set(['happy', 'joy', 'love', 'wink', 'content', 'sleepy', 'shy', 'yawn', 'excited', 'dizzy']);
const FROWNS = new Set(['sad', 'pout', 'worried']);
const MOOD_MOUTHS = new Set(['sad', 'pout', 'worried', 'cross', 'furious']);

const AMBER = '#ffc17e';
const AMBER_GLOW = '#f87849';

/** The face worn with the dragon costume; fire f from 0 to 1 replaces the mouth. */
export function faceDragon(pen: FacePen, st: FaceStyle, mood: string, o: number, gx: number, gy: number, t: number, f: number): void {
  const ctx = pen.ctx;
  const x0 = 160 + 10 * gx;
  const y0 = 76 + 8 * gy;
  for (const s of [-1, 1]) {
    if (st.cheek > 0) {
      ctx.save();
      ctx.globalAlpha = 0.86 * st.cheek;
      pen.glow('#ff8b97', '#ff677b', 12);
      pen.fillEllipse(x0 + 94 * s, y0 + 39, 17, 9);
      ctx.restore();
    }
    const ex = x0 + 58 * s;
    pen.glow(AMBER, AMBER_GLOW, 12);
    if (f <= 0 && OWN_EYES.has(mood)) {
      ctx.save();
      ctx.translate(ex, y0);
      faceEyes(pen, st, mood, s, o, t, AMBER, AMBER_GLOW);
      ctx.restore();
    } else {
      pen.fillEllipse(ex, y0, 26, 3 + 22 * o);
      if (o > 0.28) {
        pen.noGlow();
        ctx.fillStyle = '#45213b';
        pen.fillEllipse(ex + 9 * gx, y0, mood === 'surprised' ? 13 : 7, 16 * o);
        ctx.fillStyle = '#ffefd4';
        pen.fillEllipse(ex - 9, y0 - 7 * o, 5, 5);
        pen.fillEllipse(ex + 5, y0 + 6 * o, 2.4, 2.4);
      }
      const d = FROWNS.has(mood) ? -1 : 1;
      pen.glow('#d3a2ee', '#a55bb6', 7);
      pen.width(6);
      pen.line(ex + 20 * s, y0 - 30, ex - 16 * s, y0 - 30 + 8 * d);
    }
    pen.glow('#bd8ddd', '#a55bb6', 7);
    pen.fillEllipse(x0 + 13 * s, y0 + 36, 4, 3);
  }

  if (f > 0) {
    const p = Math.sin(Math.PI * f);
    ctx.save();
    ctx.translate(x0 + 17 + 10 * p, y0 + 69 - 6 * p);
    ctx.scale(0.34 + 0.57 * p, 0.34 + 0.57 * p);
    pen.glow('#ff8d50', '#ff674e', 17);
    ctx.beginPath();
    ctx.moveTo(-38, 16);
    ctx.bezierCurveTo(-49, 0, -25, -1, -25, -20);
    ctx.quadraticCurveTo(-8, -14, -5, -3);
    ctx.quadraticCurveTo(16, -15, 38, -38);
    ctx.bezierCurveTo(43, -12, 26, 26, -16, 27);
    ctx.quadraticCurveTo(-31, 27, -38, 16);
    ctx.closePath();
    ctx.fill();
    pen.glow('#ffe8a0', '#ffaf61', 8);
    ctx.beginPath();
    ctx.moveTo(-22, 16);
    ctx.quadraticCurveTo(-18, 3, 17, -9);
    ctx.quadraticCurveTo(4, 21, -22, 16);
    ctx.closePath();
    ctx.fill();
    ctx.restore();
    return;
  }

  pen.glow('#f1bded', '#ad65ce', 8);
  if (MOOD_MOUTHS.has(mood)) {
    faceMouths(pen, mood, x0, y0 + 54, 5);
    return;
  }
  pen.width(5);
  ctx.beginPath();
  ctx.moveTo(x0 - 24, y0 + 53);
  ctx.quadraticCurveTo(x0, y0 + 73, x0 + 24, y0 + 53);
  ctx.stroke();
  pen.glow('#fff5e5', '#efb8df', 3);
  for (const x of [x0 - 17, x0 + 17]) {
    ctx.beginPath();
    ctx.moveTo(x - 5, y0 + 57);
    ctx.lineTo(x + 5, y0 + 57);
    ctx.lineTo(x, y0 + 68);
    ctx.closePath();
    ctx.fill();
  }
}
