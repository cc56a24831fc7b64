import { localNumber } from '../../shared';
import { faceCanvasColour } from './canvasColour';
import type { FacePen } from './pen';
import type { FaceStyle } from './style';

/** How wide the jar screen's label may be (canvas px). */
const JAR_LABEL_WIDTH = 220;

/** The screens a face can show instead of itself. */
export const FACE_SCREENS: readonly string[] = Object.freeze([
  'clock',
  'heart',
  'jar',
  'mail',
  'battery',
  'dots',
  'weather',
  'stars',
  'text',
  'dream',
]);

/** The memory jar's screen data. */
export interface FaceJarData {
  count: number;
  label: string;
}

/** How long a dream stays on the screen, in seconds. */
export const DREAM_SECONDS = 6;

/** What a screen needs besides its name and data. */
export interface FaceScreenFrame {
  /** The time passed to `set`, in seconds. */
  t: number;
  /** Seconds since this screen (with this data) was first drawn. */
  shownFor: number;
  /** The wall clock, for the clock screen. */
  date: Date;
}

const STARS: readonly (readonly [number, number, number])[] = [
  [-92, -40, 1],
  [-40, -58, 0.7],
  [18, -30, 1.2],
  [70, -54, 0.8],
  [104, -4, 1],
  [-70, 18, 0.9],
  [-6, 30, 0.7],
  [56, 34, 1.1],
];

/** The first n UTF-16 units of a text, never ending in half a surrogate pair. */
function firstUnits(s: string, n: number): string {
  let out = s.slice(0, n);
  const last = out.charCodeAt(out.length - 1);
  if (last >= 0xd800 && last <= 0xdbff) out = out.slice(0, -1);
  return out;
}

/** Draws a screen in the eye colour with the accent glow unless it says otherwise. */
export function faceScreens(pen: FacePen, st: FaceStyle, name: string, data: unknown, f: FaceScreenFrame): void {
  const ctx = pen.ctx;
  const { t } = f;
  const eye = st.colours.eyes;
  const base = (b = 16): void => pen.glow(eye, st.colours.accent, b);
  base();
  switch (name) {
    case 'clock': {
      const h = f.date.getHours() % 12 || 12;
      const m = String(f.date.getMinutes()).padStart(2, '0');
      const sep = Math.floor(1.5 * t) % 2 === 0 ? ':' : ' ';
      pen.text(`${h}${sep}${m}`, 160, 104, 76);
      break;
    }
    case 'heart':
      pen.glow('#ff8fb3', '#ff4f93', 22);
      pen.heart(160, 102, 1.9 + 0.14 * Math.sin(5 * t));
      break;
    case 'jar': {
      const jar = (data ?? {}) as Partial<FaceJarData>;
      pen.glow('#ff8fb3', '#ff598e', 14);
      pen.heart(160, 38, 0.63);
      base();
      pen.text(localNumber(Math.max(0, Number(jar.count) || 0)), 160, 102, 64);
      pen.glow('#e8ccef', '#a079c2', 5);
      // A long kind's label ("DAYS SINCE THE JAR BEGAN") is narrowed to the glass, which is narrow down there.
      pen.text(typeof jar.label === 'string' ? jar.label : '', 160, 155, 23, JAR_LABEL_WIDTH);
      break;
    }
    case 'mail': {
      const y = 100 + 4 * Math.sin(4 * t);
      pen.width(9);
      ctx.lineJoin = 'round';
      pen.strokeRoundRect(98, y - 40, 124, 84, 12);
      pen.polyline(102, y - 34, 160, y + 8, 218, y - 34);
      pen.glow('#ff8fb3', '#ff4f93');
      pen.heart(214, y - 38, 0.62);
      break;
    }
    case 'battery':
      pen.width(9);
      pen.strokeRoundRect(90, 64, 128, 72, 14);
      pen.fillRoundRect(222, 86, 12, 28, 4);
      if (Math.floor(2 * t) % 2 === 1) {
        pen.glow('#ff7a7a', '#ff3b3b');
        pen.fillRoundRect(104, 78, 28, 44, 6);
      }
      break;
    case 'dots':
      for (let i = 0; i < 3; i++) {
        pen.fillEllipse(116 + 44 * i, 106 - 18 * Math.max(0, Math.sin(6 * t - 0.9 * i)), 12, 12);
      }
      break;
    case 'weather':
      weather(pen, st, typeof data === 'string' ? data : '', t);
      break;
    case 'stars':
      for (let i = 0; i < STARS.length; i++) {
        const [dx, dy, k] = STARS[i]!;
        ctx.save();
        ctx.globalAlpha = 0.35 + 0.65 * Math.abs(Math.sin((0.8 + 0.13 * i) * t + i));
        pen.glow(i % 3 === 0 ? '#ffe066' : eye, st.colours.accent, 12);
        pen.star(160 + dx, 100 + dy, 9 * k);
        ctx.restore();
      }
      break;
    case 'text': {
      const chars = Array.from(typeof data === 'string' ? data : '').slice(0, 14);
      pen.text(chars.join(''), 160, 104, Math.min(82, 440 / Math.max(chars.length, 3)));
      break;
    }
    case 'dream':
      dream(pen, typeof data === 'string' ? data : '', t, f.shownFor);
      break;
  }
}

function weather(pen: FacePen, st: FaceStyle, kind: string, t: number): void {
  const ctx = pen.ctx;
  if (kind === 'clear') {
    pen.glow('#ffe066', '#ffb300', 20);
    ctx.beginPath();
    ctx.arc(160, 104, 30, 0, Math.PI * 2);
    ctx.fill();
    pen.width(7);
    ctx.beginPath();
    for (let k = 0; k < 8; k++) {
      const a = (k * Math.PI) / 4 + 0.4 * t;
      ctx.moveTo(160 + 44 * Math.cos(a), 104 + 44 * Math.sin(a));
      ctx.lineTo(160 + 58 * Math.cos(a), 104 + 58 * Math.sin(a));
    }
    ctx.stroke();
    return;
  }
  if (kind === 'night') {
    pen.glow('#e8ecff', '#9db8f2', 18);
    ctx.beginPath();
    ctx.arc(160, 104, 36, 0.5 * Math.PI, 1.5 * Math.PI);
    ctx.arc(174, 104, 28, 1.5 * Math.PI, 0.5 * Math.PI, true);
    ctx.closePath();
    ctx.fill();
    return;
  }
  pen.glow(kind === 'grey' ? '#b9b4c4' : st.colours.eyes, st.colours.accent, 14);
  ctx.beginPath();
  for (const [dx, dy, r] of [
    [-26, 6, 20],
    [0, -8, 28],
    [28, 6, 20],
  ] as const) {
    ctx.moveTo(160 + dx + r, 94 + dy);
    ctx.arc(160 + dx, 94 + dy, r, 0, Math.PI * 2);
  }
  ctx.roundRect(160 - 46, 94 + 2, 92, 26, 13);
  ctx.fill();
  if (kind === 'rain' || kind === 'storm') {
    pen.glow('#8fd3ff', st.colours.accent, 10);
    pen.width(6);
    for (let i = 0; i < 4; i++) {
      const d = 138 + ((60 * t + 13 * i) % 28);
      pen.line(124 + 24 * i, d, 119 + 24 * i, d + 12);
    }
  }
  if (kind === 'snow') {
    pen.glow('#ffffff', '#cdd6ff', 10);
    for (let i = 0; i < 4; i++) pen.fillEllipse(124 + 24 * i, 140 + ((30 * t + 11 * i) % 26), 5, 5);
  }
  if (kind === 'storm') {
    pen.glow('#ffe066', '#ffb300', 16);
    ctx.beginPath();
    ctx.moveTo(164, 122);
    for (const [x, y] of [
      [148, 150],
      [162, 150],
      [152, 174],
      [178, 142],
      [164, 142],
    ] as const)
      ctx.lineTo(x, y);
    ctx.closePath();
    ctx.fill();
  }
}

function dream(pen: FacePen, data: string, t: number, s: number): void {
  if (s >= DREAM_SECONDS || s < 0) return;
  const alpha = 0.55 * Math.min(1, Math.max(0, Math.min(s, DREAM_SECONDS - s) / 1.6));
  if (alpha <= 0) return;
  const ctx = pen.ctx;
  ctx.save();
  ctx.globalAlpha = alpha;
  ctx.translate(160 + 8 * Math.sin(0.6 * t), 100 + 6 * Math.sin(0.9 * t));
  if (data === 'heart') {
    pen.glow('#ff8fb3', '#ff4f93', 18);
    pen.heart(0, 4, 1.4);
  } else if (data === 'butterfly') {
    pen.glow('#fff1c2', '#ffd27a', 16);
    const f = 0.6 + 0.4 * Math.abs(Math.sin(2.2 * t));
    for (const side of [-1, 1]) {
      pen.fillEllipse(26 * f * side, -10, 24 * f, 30);
      pen.fillEllipse(18 * f * side, 22, 15 * f, 18);
    }
  } else if (data.startsWith('partner:')) {
    const c = faceCanvasColour(data.slice('partner:'.length), '#ff8fb3');
    pen.glow(c, c);
    pen.fillRoundRect(-60, -40, 120, 80, 36);
    pen.noGlow();
    ctx.fillStyle = '#0c0a14';
    pen.fillRoundRect(-50, -32, 100, 62, 28);
    ctx.fillStyle = '#ffffff';
    pen.fillEllipse(-20, -4, 7, 10);
    pen.fillEllipse(20, -4, 7, 10);
  } else if (data.startsWith('gift:')) {
    pen.noGlow();
    pen.text(firstUnits(data.slice('gift:'.length), 4), 0, 4, 74);
  }
  ctx.restore();
}
