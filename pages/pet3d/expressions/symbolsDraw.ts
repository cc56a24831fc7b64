import type { FaceCanvas } from '../face/canvas';

/** The symbols that have a picture. */
export const SYMBOL_KINDS: readonly string[] = Object.freeze([
  'heart',
  'star',
  'spark',
  'note',
  'drop',
  'kiss',
  'moon',
  'zap',
  'z',
  'bang',
  'ask',
  'sigh',
  'flower',
  'sun',
  'coin',
  'steam',
]);

const TAU = Math.PI * 2;

type Outline = { kind: 'shape'; path: (ctx: FaceCanvas) => void } | { kind: 'line'; width: number; path: (ctx: FaceCanvas) => void };

function circles(ctx: FaceCanvas, list: readonly (readonly [number, number, number])[]): void {
  for (const [x, y, r] of list) {
    ctx.moveTo(x + r, y);
    ctx.arc(x, y, r, 0, TAU);
  }
}

function ring(n: number): [number, number, number][] {
  const out: [number, number, number][] = [];
  for (let i = 0; i < n; i++) {
    const a = -Math.PI / 2 + (i * TAU) / n;
    out.push([48 + 21 * Math.cos(a), 48 + 21 * Math.sin(a), 18]);
  }
  return out;
}

function polygon(ctx: FaceCanvas, pts: readonly number[]): void {
  ctx.moveTo(pts[0]!, pts[1]!);
  for (let i = 2; i + 1 < pts.length; i += 2) ctx.lineTo(pts[i]!, pts[i + 1]!);
  ctx.closePath();
}

/** The crescent: a disc with an offset disc taken out of it. */
function crescent(ctx: FaceCanvas): void {
  const [ax, ay, ar] = [46, 50, 34];
  const [bx, by, br] = [64, 36, 28];
  // Where the two circles cross, as angles on each.
  const d = Math.hypot(bx - ax, by - ay);
  const base = Math.atan2(by - ay, bx - ax);
  const alpha = Math.acos((ar * ar + d * d - br * br) / (2 * ar * d));
  const beta = Math.acos((br * br + d * d - ar * ar) / (2 * br * d));
  const back = base + Math.PI;
  ctx.arc(ax, ay, ar, base + alpha, base - alpha + TAU);
  ctx.arc(bx, by, br, back + beta, back - beta, true);
  ctx.closePath();
}

const OUTLINES: Readonly<Record<string, Outline>> = {
  heart: {
    kind: 'shape',
    path(ctx) {
      ctx.moveTo(48, 80);
      ctx.bezierCurveTo(18, 60, 8, 40, 18, 27);
      ctx.bezierCurveTo(28, 14, 43, 16, 48, 30);
      ctx.bezierCurveTo(53, 16, 68, 14, 78, 27);
      ctx.bezierCurveTo(88, 40, 78, 60, 48, 80);
      ctx.closePath();
    },
  },
  star: {
    kind: 'shape',
    path(ctx) {
      const pts: number[] = [];
      for (let i = 0; i < 10; i++) {
        const r = i % 2 === 0 ? 38 : 17;
        const a = -Math.PI / 2 + (i * Math.PI) / 5;
        pts.push(48 + r * Math.cos(a), 52 + r * Math.sin(a));
      }
      polygon(ctx, pts);
    },
  },
  spark: {
    kind: 'shape',
    path(ctx) {
      const w = 38;
      const a = 0.14 * w;
      ctx.moveTo(48, 48 - w);
      ctx.quadraticCurveTo(48 + a, 48 - a, 48 + w, 48);
      ctx.quadraticCurveTo(48 + a, 48 + a, 48, 48 + w);
      ctx.quadraticCurveTo(48 - a, 48 + a, 48 - w, 48);
      ctx.quadraticCurveTo(48 - a, 48 - a, 48, 48 - w);
      ctx.closePath();
    },
  },
  note: {
    kind: 'shape',
    path(ctx) {
      ctx.moveTo(42, 70);
      ctx.ellipse(30, 70, 12, 9, -0.4, 0, TAU);
      ctx.moveTo(78, 62);
      ctx.ellipse(66, 62, 12, 9, -0.4, 0, TAU);
      polygon(ctx, [36, 68, 36, 26, 42, 26, 42, 68]);
      polygon(ctx, [72, 60, 72, 18, 78, 18, 78, 60]);
      polygon(ctx, [36, 24, 78, 14, 78, 27, 36, 37]);
    },
  },
  drop: {
    kind: 'shape',
    path(ctx) {
      ctx.moveTo(48, 12);
      ctx.bezierCurveTo(58, 30, 76, 44, 76, 60);
      ctx.arc(48, 60, 28, 0, Math.PI);
      ctx.bezierCurveTo(20, 44, 38, 30, 48, 12);
      ctx.closePath();
    },
  },
  kiss: {
    kind: 'shape',
    path(ctx) {
      ctx.moveTo(12, 46);
      ctx.bezierCurveTo(22, 26, 40, 24, 48, 36);
      ctx.bezierCurveTo(56, 24, 74, 26, 84, 46);
      ctx.bezierCurveTo(72, 74, 24, 74, 12, 46);
      ctx.closePath();
    },
  },
  moon: { kind: 'shape', path: crescent },
  zap: {
    kind: 'shape',
    path(ctx) {
      polygon(ctx, [58, 8, 20, 54, 44, 54, 36, 88, 76, 40, 52, 40, 62, 8]);
    },
  },
  z: {
    kind: 'shape',
    path(ctx) {
      polygon(ctx, [22, 16, 74, 16, 74, 30, 42, 66, 76, 66, 76, 80, 20, 80, 20, 67, 52, 31, 22, 31]);
    },
  },
  bang: {
    kind: 'shape',
    path(ctx) {
      ctx.roundRect(38, 10, 20, 52, 10);
      circles(ctx, [[48, 77, 10]]);
    },
  },
  ask: {
    kind: 'line',
    width: 15,
    path(ctx) {
      ctx.moveTo(30, 32);
      ctx.bezierCurveTo(30, 12, 68, 10, 68, 30);
      ctx.bezierCurveTo(68, 44, 48, 44, 48, 58);
    },
  },
  sigh: {
    kind: 'shape',
    path(ctx) {
      circles(ctx, [
        [30, 56, 16],
        [48, 42, 20],
        [66, 54, 16],
        [48, 62, 16],
      ]);
    },
  },
  flower: {
    kind: 'shape',
    path(ctx) {
      circles(ctx, ring(5));
    },
  },
  sun: { kind: 'shape', path: (ctx) => circles(ctx, ring(8)) },
  coin: { kind: 'shape', path: (ctx) => circles(ctx, ring(8)) },
};

const COLOURS: Readonly<Record<string, readonly [string, string]>> = {
  heart: ['#ff89ae', '#ed336d'],
  star: ['#ffeb89', '#f79931'],
  spark: ['#fffdd8', '#ffb34c'],
  note: ['#c7baff', '#8052d4'],
  drop: ['#a8edff', '#4a9fee'],
  kiss: ['#ff9aaa', '#e93e72'],
  moon: ['#f2e4ff', '#a98df9'],
  zap: ['#fff397', '#ff983f'],
  z: ['#dcd9ff', '#967ced'],
  bang: ['#ffc08c', '#ff7564'],
  ask: ['#c7d7ff', '#8a71ed'],
  sigh: ['#e3ddff', '#9a8bd8'],
  flower: ['#ffb6d4', '#ef467c'],
  sun: ['#ffeb80', '#f49b32'],
  coin: ['#ffeb80', '#f49b32'],
};

function disc(ctx: FaceCanvas, x: number, y: number, r: number, colour: string): void {
  ctx.fillStyle = colour;
  ctx.beginPath();
  ctx.arc(x, y, r, 0, TAU);
  ctx.fill();
}

/**
 * Draws a floating symbol into a 96 × 96 context: a sticker with a cream
 * outline over a soft shadow, filled with its gradient. Returns false for a
 * symbol without a picture.
 */
export function symbolsDraw(ctx: FaceCanvas, symbol: string): boolean {
  if (symbol === 'steam') {
    for (const [x, y, r] of [
      [30, 58, 23],
      [52, 42, 33],
      [69, 66, 19],
      [43, 71, 18],
    ] as const) {
      const g = ctx.createRadialGradient(x, y, 0, x, y, r);
      g.addColorStop(0, '#fff4fced');
      g.addColorStop(0.52, '#ffe0eb8e');
      g.addColorStop(1, '#ffc6d800');
      ctx.fillStyle = g;
      ctx.beginPath();
      ctx.arc(x, y, r, 0, TAU);
      ctx.fill();
    }
    return true;
  }
  const outline = Object.hasOwn(OUTLINES, symbol) ? OUTLINES[symbol] : undefined;
  const colours = COLOURS[symbol];
  if (!outline || !colours) return false;

  ctx.save();
  ctx.lineJoin = 'round';
  ctx.lineCap = 'round';
  ctx.strokeStyle = '#fffaf7';
  ctx.shadowColor = '#58305e73';
  ctx.shadowBlur = 5;
  ctx.shadowOffsetY = 2;
  ctx.beginPath();
  outline.path(ctx);
  ctx.lineWidth = outline.kind === 'line' ? outline.width + 8 : 8;
  ctx.stroke();
  if (symbol === 'ask') {
    ctx.fillStyle = '#fffaf7';
    ctx.beginPath();
    ctx.arc(48, 78, 9 + 4, 0, TAU);
    ctx.fill();
  }
  ctx.shadowColor = 'rgba(0, 0, 0, 0)';
  ctx.shadowBlur = 0;
  ctx.shadowOffsetY = 0;
  const fill = ctx.createLinearGradient(0, 17, 0, 78);
  fill.addColorStop(0, colours[0]);
  fill.addColorStop(1, colours[1]);
  if (outline.kind === 'line') {
    ctx.strokeStyle = fill;
    ctx.lineWidth = outline.width;
    ctx.beginPath();
    outline.path(ctx);
    ctx.stroke();
    ctx.fillStyle = fill;
    ctx.beginPath();
    ctx.arc(48, 78, 9, 0, TAU);
    ctx.fill();
  } else {
    ctx.fillStyle = fill;
    ctx.beginPath();
    outline.path(ctx);
    ctx.fill();
  }

  switch (symbol) {
    case 'heart':
      ctx.fillStyle = '#fff3fa';
      ctx.beginPath();
      ctx.ellipse(28, 29, 9, 5, -0.52, 0, TAU);
      ctx.fill();
      break;
    case 'drop':
      disc(ctx, 34, 56, 6, '#ffffff');
      break;
    case 'kiss':
      ctx.strokeStyle = '#be2858';
      ctx.lineWidth = 4;
      ctx.beginPath();
      ctx.moveTo(19, 46);
      ctx.quadraticCurveTo(48, 57, 77, 46);
      ctx.stroke();
      break;
    case 'flower':
      disc(ctx, 48, 48, 13, '#fff090');
      break;
    case 'sun':
      disc(ctx, 48, 48, 27, '#ffdc64');
      break;
    case 'coin':
      disc(ctx, 48, 48, 27, '#ffdc64');
      disc(ctx, 48, 48, 18, '#e89827');
      break;
  }
  ctx.restore();
  return true;
}
