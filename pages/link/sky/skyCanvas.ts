// Drawing a sky note on a canvas: the night-sky card, the strokes of light up
// to a point of the playback, the pen's glint, and playing a trace through.
import type { SkyDrawing } from './drawing';
import { SKY_HEIGHT, SKY_INKS, SKY_WIDTH, playbackMs } from './drawing';
import { decodeTrace } from './trace';

export interface SkyPen {
  /** 0…1 across the area. */
  x: number;
  y: number;
}

export interface PlayOptions {
  reduced?: boolean;
  /** The pen while the drawing plays (not with reduced motion). */
  move?: (pen: SkyPen | null) => void;
  done?: () => void;
  /** Clock in ms (tests and benches); default `performance.now`. */
  now?: () => number;
}

type Ctx = CanvasRenderingContext2D;

function glint(c: Ctx, x: number, y: number, r: number): void {
  const k = 0.16 * r;
  c.beginPath();
  c.moveTo(x, y - r);
  c.quadraticCurveTo(x + k, y - k, x + 0.81 * r, y);
  c.quadraticCurveTo(x + k, y + k, x, y + r);
  c.quadraticCurveTo(x - k, y + k, x - 0.81 * r, y);
  c.quadraticCurveTo(x - k, y - k, x, y - r);
  c.closePath();
  c.fill();
}

const STAR_COLOURS = ['#ffc6dc', '#a9deff', '#fff5e7'];

function paintCard(c: Ctx): void {
  const g = c.createLinearGradient(0, 0, 162, 198);
  g.addColorStop(0, '#1a1647');
  g.addColorStop(0.57, '#312458');
  g.addColorStop(1, '#592c65');
  c.fillStyle = g;
  c.fillRect(0, 0, SKY_WIDTH, SKY_HEIGHT);
  for (let n = 0; n < 102; n++) {
    const x = (7 + 53 * n + 3 * n * n) % 360;
    const y = (23 * n + 71 * n * n + 17) % 198;
    c.globalAlpha = 0.25 + (n % 6) / 9;
    c.fillStyle = STAR_COLOURS[n % 3]!;
    if (n % 11 === 0) glint(c, x, y, 2 + (n % 3));
    else {
      c.beginPath();
      c.arc(x, y, n % 4 === 0 ? 0.99 : 0.63, 0, Math.PI * 2);
      c.fill();
    }
  }
  c.globalAlpha = 1;
  c.fillStyle = '#1b154744';
  c.beginPath();
  c.moveTo(0, 180);
  c.bezierCurveTo(70, 146, 210, 235, 360, 170);
  c.lineTo(360, 198);
  c.lineTo(0, 198);
  c.closePath();
  c.fill();
}

// The card is painted once per canvas size and copied in on every redraw.
const cards = new Map<string, HTMLCanvasElement>();

function card(w: number, h: number): HTMLCanvasElement {
  const key = `${w}x${h}`;
  let cv = cards.get(key);
  if (!cv) {
    cv = document.createElement('canvas');
    cv.width = w;
    cv.height = h;
    const c = cv.getContext('2d');
    if (c) {
      c.scale(w / SKY_WIDTH, h / SKY_HEIGHT);
      paintCard(c);
    }
    cards.set(key, cv);
  }
  return cv;
}

const LAYERS: readonly [width: number, alpha: number][] = [[14, 0.08], [8, 0.18], [3.7, 1]];

/** Draws the drawing up to `progress` (0…1 of its times); the pen while it is still drawing, else null. */
export function drawSky(canvas: HTMLCanvasElement, drawing: SkyDrawing, progress: number): SkyPen | null {
  const c = canvas.getContext('2d');
  if (!c) return null;
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalAlpha = 1;
  c.drawImage(card(canvas.width, canvas.height), 0, 0);
  c.setTransform(canvas.width / SKY_WIDTH, 0, 0, canvas.height / SKY_HEIGHT, 0, 0);
  c.lineCap = 'round';
  c.lineJoin = 'round';
  let pen: { x: number; y: number } | null = null;
  for (const s of drawing) {
    const pts = s.points;
    if (!pts.length || (progress < 1 && pts[0]!.t > progress)) break;
    c.beginPath();
    c.moveTo(pts[0]!.x, pts[0]!.y);
    pen = { x: pts[0]!.x, y: pts[0]!.y };
    let cut = false;
    for (let i = 1; i < pts.length; i++) {
      const p = pts[i]!;
      if (p.t > progress) {
        const q = pts[i - 1]!;
        const f = p.t > q.t ? (progress - q.t) / (p.t - q.t) : 0;
        pen = { x: q.x + (p.x - q.x) * f, y: q.y + (p.y - q.y) * f };
        c.lineTo(pen.x, pen.y);
        cut = true;
        break;
      }
      c.lineTo(p.x, p.y);
      pen = { x: p.x, y: p.y };
    }
    const dot = pts.length === 1;
    if (dot) c.lineTo(pts[0]!.x + 0.01, pts[0]!.y);
    const extra = dot ? 3 : 0;
    c.strokeStyle = SKY_INKS[s.ink]?.colour ?? SKY_INKS[0]!.colour;
    for (const [w, a] of LAYERS) {
      c.globalAlpha = a;
      c.lineWidth = w + extra;
      c.stroke();
    }
    c.strokeStyle = '#fffdf7';
    c.globalAlpha = 0.78;
    c.lineWidth = 1.1 + extra;
    c.stroke();
    c.globalAlpha = 1;
    if (cut) break;
  }
  if (progress >= 1 || !pen) return null;
  c.fillStyle = '#fffdea';
  glint(c, pen.x, pen.y, 8 + 2 * Math.sin(progress * 35));
  glint(c, pen.x + 6, pen.y - 6, 2.6);
  return { x: pen.x / SKY_WIDTH, y: pen.y / SKY_HEIGHT };
}

const playing = new WeakMap<HTMLCanvasElement, () => void>();
const FRAME_MS = 32;

/** Stops whatever plays on `canvas` (its `done` is not called). */
export function stopSky(canvas: HTMLCanvasElement): void {
  playing.get(canvas)?.();
}

/** Plays a trace on `canvas` stroke by stroke; an invalid trace does nothing. */
export function playSky(canvas: HTMLCanvasElement, trace: unknown, o: PlayOptions = {}): boolean {
  stopSky(canvas);
  const d = decodeTrace(trace);
  if (!d) return false;
  const now = o.now ?? (() => performance.now());
  const start = now();
  const length = playbackMs(d);
  let timer: ReturnType<typeof setTimeout> | null = null;
  let watch: MutationObserver | null = null;
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    watch?.disconnect();
    watch = null;
    if (playing.get(canvas) === stop) playing.delete(canvas);
  };
  const gone = (): boolean => {
    if (canvas.isConnected && !canvas.hidden) return false;
    stop();
    o.move?.(null);
    return true;
  };
  // Hiding the canvas ends the playing at once, not on its next frame.
  if (typeof MutationObserver === 'function') {
    watch = new MutationObserver(() => gone());
    watch.observe(canvas, { attributes: true, attributeFilter: ['hidden'] });
  }
  const frame = () => {
    timer = null;
    if (gone()) return;
    const progress = o.reduced ? 1 : Math.min(1, (now() - start) / length);
    const pen = drawSky(canvas, d, progress);
    if (!o.reduced) o.move?.(pen);
    if (progress >= 1) {
      stop();
      o.done?.();
      return;
    }
    timer = setTimeout(frame, FRAME_MS);
  };
  playing.set(canvas, stop);
  frame();
  return true;
}
