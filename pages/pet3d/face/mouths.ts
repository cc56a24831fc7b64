import type { FacePen } from './pen';

/** Draws the mouth of a mood centred on (x, y) in the current colours. */
export function faceMouths(pen: FacePen, mood: string, x: number, y: number, width = 5.5): void {
  const ctx = pen.ctx;
  pen.width(width);
  switch (mood) {
    case 'happy':
    case 'joy':
    case 'excited': {
      ctx.beginPath();
      ctx.moveTo(x - 16, y - 5);
      ctx.bezierCurveTo(x - 14, y + 22, x + 14, y + 22, x + 16, y - 5);
      ctx.quadraticCurveTo(x, y - 1, x - 16, y - 5);
      ctx.closePath();
      const line = ctx.strokeStyle;
      ctx.fillStyle = '#ff749a';
      ctx.fill();
      ctx.strokeStyle = line;
      ctx.stroke();
      ctx.fillStyle = line;
      break;
    }
    case 'surprised':
      pen.strokeCircle(x, y + 4, 8);
      break;
    case 'proud':
      pen.width(6);
      ctx.beginPath();
      ctx.moveTo(x - 19, y + 1);
      ctx.quadraticCurveTo(x + 5, y + 18, x + 23, y - 5);
      ctx.stroke();
      break;
    case 'worried':
      pen.width(6);
      ctx.beginPath();
      ctx.moveTo(x - 15, y + 7);
      ctx.quadraticCurveTo(x - 8, y - 3, x, y + 4);
      ctx.quadraticCurveTo(x + 7, y + 10, x + 15, y + 2);
      ctx.stroke();
      break;
    case 'yawn':
      pen.fillEllipse(x, y + 6, 10, 13);
      break;
    case 'sad':
      pen.arc(x, y + 14, 9, 1.15, 1.85);
      break;
    case 'pout':
      pen.arc(x, y + 12, 7, 1.1, 1.9);
      break;
    case 'cross':
      pen.polyline(x - 13, y + 7, x - 7, y + 3, x, y + 8, x + 6, y + 3, x + 13, y + 7);
      break;
    case 'furious':
      pen.width(6);
      pen.polyline(x - 21, y + 8, x - 12, y + 1, x - 4, y + 8, x + 4, y + 1, x + 12, y + 8, x + 21, y + 2);
      break;
    case 'dizzy':
      ctx.beginPath();
      ctx.moveTo(x - 12, y + 6);
      ctx.quadraticCurveTo(x - 6, y, x, y + 6);
      ctx.quadraticCurveTo(x + 6, y + 12, x + 12, y + 6);
      ctx.stroke();
      break;
    case 'focus':
      pen.line(x - 5, y + 6, x + 5, y + 6);
      break;
    case 'content':
      pen.arc(x, y - 4, 14, 0.09, 0.91);
      break;
    case 'sleepy':
      pen.width(5);
      pen.arc(x, y - 1, 8, 0.1, 0.9);
      break;
    case 'wink': {
      const line = ctx.fillStyle;
      ctx.fillStyle = '#ff8da7';
      pen.fillEllipse(x + 6, y + 9, 7, 8);
      ctx.fillStyle = line;
      catMouth(pen, x, y);
      break;
    }
    default:
      catMouth(pen, x, y);
  }
}

function catMouth(pen: FacePen, x: number, y: number): void {
  const ctx = pen.ctx;
  ctx.beginPath();
  ctx.moveTo(x - 19, y - 1);
  ctx.bezierCurveTo(x - 15, y + 10, x - 4, y + 9, x, y - 1);
  ctx.bezierCurveTo(x + 4, y + 9, x + 15, y + 10, x + 19, y - 1);
  ctx.stroke();
}
