import type { FaceCanvas } from '../face/canvas';

/** The badge kinds with their own picture; any other kind shows the plain heart. */
export const BADGE_KINDS: readonly string[] = Object.freeze([
  'happy',
  'loved',
  'missing',
  'tired',
  'stressed',
  'angry',
  'sad',
  'busy',
  'playful',
  'focus',
]);

const TAU = Math.PI * 2;

function badgeHeart(ctx: FaceCanvas, k: number): void {
  ctx.beginPath();
  ctx.moveTo(64, 64 + 36 * k);
  ctx.bezierCurveTo(64 - 64 * k, 64 - 6 * k, 64 - 30 * k, 64 - 56 * k, 64, 64 - 16 * k);
  ctx.bezierCurveTo(64 + 30 * k, 64 - 56 * k, 64 + 64 * k, 64 - 6 * k, 64, 64 + 36 * k);
  ctx.closePath();
}

function circle(ctx: FaceCanvas, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, TAU);
}

/**
 * Draws a mood badge into a 128 × 128 context in one colour with a glow of
 * that colour. The colour must already be a checked "#rrggbb".
 */
export function badgesDraw(ctx: FaceCanvas, kind: string, colour: string): void {
  ctx.save();
  ctx.fillStyle = colour;
  ctx.strokeStyle = colour;
  ctx.shadowColor = colour;
  ctx.shadowBlur = 12;
  ctx.lineWidth = 11;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  switch (kind) {
    case 'happy':
      circle(ctx, 64, 64, 44);
      ctx.stroke();
      circle(ctx, 48, 52, 6);
      ctx.fill();
      circle(ctx, 80, 52, 6);
      ctx.fill();
      ctx.beginPath();
      ctx.arc(64, 66, 22, 0.15 * Math.PI, 0.85 * Math.PI);
      ctx.stroke();
      break;
    case 'loved':
      badgeHeart(ctx, 1.05);
      ctx.fill();
      break;
    case 'missing':
      badgeHeart(ctx, 0.95);
      ctx.stroke();
      break;
    case 'tired':
      ctx.textAlign = 'center';
      ctx.textBaseline = 'alphabetic';
      ctx.font = '800 54px "Segoe UI", system-ui';
      ctx.fillText('z', 46, 78);
      ctx.font = '800 38px "Segoe UI", system-ui';
      ctx.fillText('z', 86, 46);
      break;
    case 'stressed':
      ctx.beginPath();
      ctx.moveTo(24, 54);
      ctx.lineTo(44, 78);
      ctx.lineTo(64, 50);
      ctx.lineTo(84, 78);
      ctx.lineTo(104, 54);
      ctx.stroke();
      break;
    case 'angry':
      ctx.beginPath();
      for (const a of [-1, 1]) {
        for (const b of [-1, 1]) {
          ctx.moveTo(64 + 7 * a, 64 + 34 * b);
          ctx.quadraticCurveTo(64 + 4 * a, 64 + 5 * b, 64 + 34 * a, 64 + 7 * b);
        }
      }
      ctx.stroke();
      break;
    case 'sad':
      ctx.beginPath();
      ctx.moveTo(64, 18);
      ctx.bezierCurveTo(74, 44, 98, 64, 98, 82);
      ctx.arc(64, 82, 34, 0, Math.PI);
      ctx.bezierCurveTo(30, 64, 54, 44, 64, 18);
      ctx.closePath();
      ctx.fill();
      break;
    case 'busy':
      ctx.beginPath();
      ctx.roundRect(20, 46, 88, 58, 10);
      ctx.roundRect(46, 28, 36, 20, 6);
      ctx.moveTo(20, 68);
      ctx.lineTo(108, 68);
      ctx.stroke();
      break;
    case 'playful':
      ctx.beginPath();
      for (let i = 0; i < 10; i++) {
        const r = i % 2 === 0 ? 46 : 20;
        const a = -Math.PI / 2 + (i * Math.PI) / 5;
        if (i === 0) ctx.moveTo(64 + r * Math.cos(a), 64 + r * Math.sin(a));
        else ctx.lineTo(64 + r * Math.cos(a), 64 + r * Math.sin(a));
      }
      ctx.closePath();
      ctx.fill();
      break;
    case 'focus':
      circle(ctx, 64, 64, 44);
      ctx.stroke();
      ctx.beginPath();
      ctx.moveTo(64, 64);
      ctx.lineTo(64, 36);
      ctx.moveTo(64, 64);
      ctx.lineTo(84, 72);
      ctx.stroke();
      break;
    default:
      badgeHeart(ctx, 1);
      ctx.fill();
  }
  ctx.restore();
}
