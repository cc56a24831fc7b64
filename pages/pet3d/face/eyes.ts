import type { FacePen } from './pen';
import type { FaceStyle } from './style';

/**
 * Draws one eye of a mood around the current origin. The caller has set the
 * eye colours (fill and stroke with their glow) and the transform.
 */
export function faceEyes(pen: FacePen, st: FaceStyle, mood: string, s: number, o: number, t: number, eye: string, glow: string): void {
  const ctx = pen.ctx;
  const q = Math.max(o, 0.1);
  const reset = (): void => pen.glow(eye, glow);
  const lash = (x: number, y: number): void => lashes(pen, st, x, y, s);
  const open = (x: number, y: number, k: number, I: number): void => {
    ctx.save();
    ctx.translate(x, y);
    openEye(pen, st, k, I, s, eye, glow);
    ctx.restore();
    reset();
  };
  pen.width(11);
  switch (mood) {
    case 'happy':
      pen.arc(0, 10, 22, 1.1, 1.9);
      lash(20 * s, 3);
      break;
    case 'content':
      pen.width(8);
      pen.arc(0, -7, 21, 0.15, 0.85);
      lash(18 * s, 4);
      break;
    case 'joy':
      pen.polyline(15 * s, -15, -12 * s, 0, 15 * s, 15);
      break;
    case 'proud':
      pen.width(8);
      pen.arc(0, -10, 20, 0.19, 0.81);
      pen.width(5);
      ctx.beginPath();
      ctx.moveTo(-12 * s, -13);
      ctx.quadraticCurveTo(9 * s, -19, 17 * s, -18);
      ctx.stroke();
      lash(15 * s, 4);
      break;
    case 'yawn':
      pen.arc(0, 10, 18, 1.15, 1.85);
      lash(16 * s, 3);
      break;
    case 'sleepy':
      pen.width(9);
      pen.arc(0, -8, 19, 0.16, 0.84);
      lash(16 * s, 1);
      break;
    case 'surprised':
      pen.fillEllipse(0, 0, 23, 25 * q);
      pen.noGlow();
      ctx.fillStyle = '#28223d';
      pen.fillEllipse(-2 * s, 0, 10, 13 * q);
      ctx.fillStyle = '#fff';
      pen.fillEllipse(-5, -6 * q, 4, 4 * q);
      reset();
      lash(19 * s, -12 * q);
      break;
    case 'worried':
      open(-3 * s, 8, 0.76, q);
      pen.width(7);
      ctx.beginPath();
      ctx.moveTo(24 * s, -16);
      ctx.quadraticCurveTo(3 * s, -23, -15 * s, -32);
      ctx.stroke();
      break;
    case 'excited':
      pen.glow('#ffe066', '#ffb300');
      pen.star(0, 0, 25);
      pen.glow('#fffced', '#ffe066', 2);
      pen.sparkle(-4, -4, 10);
      reset();
      break;
    case 'wink':
      if (s > 0) {
        pen.arc(0, 12, 21, 1.12, 1.88);
        lash(19, 4);
      } else {
        open(0, 0, 1, o);
      }
      break;
    case 'shy':
      pen.width(9);
      pen.arc(6, 14, 15, 1.14, 1.86);
      lash(6 + 13 * s, 8);
      break;
    case 'pout':
      ctx.save();
      ctx.beginPath();
      ctx.rect(-30, -2, 60, 40);
      ctx.clip();
      pen.fillEllipse(-5, 0, 16, 17 * q);
      ctx.restore();
      reset();
      pen.width(7);
      pen.line(-20, -4, 20, -4);
      break;
    case 'focus':
      open(0, 5, 0.82, 0.7 * q);
      break;
    case 'cross':
    case 'furious': {
      const f = mood === 'furious';
      pen.width(f ? 9 : 6);
      if (f) pen.line(25 * s, -30, -21 * s, -9);
      else pen.line(25 * s, -24, -21 * s, -16);
      const top = f ? -12 : -3;
      ctx.beginPath();
      ctx.moveTo(22 * s, top);
      ctx.lineTo(-18 * s, f ? 2 : 1);
      ctx.quadraticCurveTo(-4 * s, (f ? 19 : 25) * q, 22 * s, top);
      ctx.closePath();
      ctx.fill();
      break;
    }
    case 'sad':
      open(0, 6, 0.94, 0.88 * q);
      pen.width(6);
      pen.line(-14 * s, -34, 15 * s, -24);
      pen.glow('#8ce0ff', '#8ecaff', 5);
      pen.fillEllipse(15 * s, 25, 6, 5);
      reset();
      break;
    case 'dizzy':
      pen.width(6);
      ctx.beginPath();
      for (let i = 0; i <= 42; i++) {
        const a = i * 0.3;
        const x = Math.cos(a + 6 * t) * 1.9 * a;
        const y = Math.sin(a + 6 * t) * 1.9 * a;
        if (i === 0) ctx.moveTo(x, y);
        else ctx.lineTo(x, y);
      }
      ctx.stroke();
      break;
    case 'love':
      pen.glow('#ff7ea8', '#ff4f93');
      pen.heart(0, 1, 1.13);
      pen.glow('#ffeaf1', st.colours.accent, 3);
      pen.fillEllipse(-13, -10, 5, 4);
      reset();
      break;
    case 'curious':
      open(0, 0, s > 0 ? 1.12 : 0.87, o);
      break;
    default:
      open(0, 0, 1, o);
  }
}

/** The two lash strokes beside an eye; boys have none. */
function lashes(pen: FacePen, st: FaceStyle, x: number, y: number, s: number): void {
  if (!st.lashes) return;
  const ctx = pen.ctx;
  pen.width(4);
  // One path, so the glow is blurred once for both strokes.
  ctx.beginPath();
  ctx.moveTo(x, y);
  ctx.lineTo(x + 9 * s, y - 5);
  ctx.moveTo(x - 3 * s, y - 4);
  ctx.lineTo(x + 2 * s, y - 12);
  ctx.stroke();
}

/** An open eye of scale k and openness I in the pet's eye shape. */
export function openEye(pen: FacePen, st: FaceStyle, k: number, I: number, s: number, eye: string, glow: string): void {
  const ctx = pen.ctx;
  const shape = st.look.eyes;
  const pill = shape === 'pill';
  const sparkle = shape === 'sparkle';
  const G = (pill ? 14 : sparkle ? 25 : 23) * k;
  const H = (pill ? 28 : 27) * k * I;
  if (I < 0.22) {
    pen.width(6);
    pen.line(-0.82 * G, 0, 0.82 * G, 0);
    return;
  }
  pen.fillEllipse(0, 0, G, H);
  pen.noGlow();
  const body = ctx.createLinearGradient(0, -H, 0, H);
  body.addColorStop(0, st.colours.accent);
  body.addColorStop(0.74, eye);
  body.addColorStop(1, '#fffafd');
  ctx.fillStyle = body;
  pen.fillEllipse(0, 0, G, H);
  if (!pill) {
    const py = -0.1 * H;
    const pupil = ctx.createLinearGradient(0, py - 0.75 * H, 0, py + 0.75 * H);
    pupil.addColorStop(0, '#17152f');
    pupil.addColorStop(0.5, '#292545');
    pupil.addColorStop(1, st.colours.accent);
    ctx.fillStyle = pupil;
    pen.fillEllipse(-s * k, py, 0.78 * G, 0.75 * H);
  }
  ctx.fillStyle = '#ffffff';
  if (sparkle) pen.sparkle(-0.26 * G, -0.26 * H, 0.6 * G * I);
  else pen.fillEllipse(-0.28 * G, -0.34 * H, 0.31 * G, 0.28 * H);
  if (!pill) pen.fillEllipse(0.35 * G, 0.21 * H, 0.14 * G, 0.12 * H);
  pen.glow(eye, glow);
  lashes(pen, st, 0.83 * s * G, -0.45 * H, s);
}
