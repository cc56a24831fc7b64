// Drawing a sky note on a canvas: the night-sky card, the strokes of light up
// to a point of the playback, the pen's glint, and playing a trace through.
import type { SkyDrawing, SkyStroke } from './drawing';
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

type At = { x: number; y: number };

/**
 * Paints one stroke as far as `progress` reaches into it (all of it at 1 or
 * more); where its path ends, and whether it was cut short.
 */
function paintStroke(c: Ctx, s: SkyStroke, progress: number): { end: At; cut: boolean } {
  const pts = s.points;
  c.beginPath();
  c.moveTo(pts[0]!.x, pts[0]!.y);
  let end: At = { x: pts[0]!.x, y: pts[0]!.y };
  let cut = false;
  for (let i = 1; i < pts.length; i++) {
    const p = pts[i]!;
    if (p.t > progress) {
      const q = pts[i - 1]!;
      const f = p.t > q.t ? (progress - q.t) / (p.t - q.t) : 0;
      end = { x: q.x + (p.x - q.x) * f, y: q.y + (p.y - q.y) * f };
      c.lineTo(end.x, end.y);
      cut = true;
      break;
    }
    c.lineTo(p.x, p.y);
    end = { x: p.x, y: p.y };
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
  return { end, cut };
}

/** The canvas ready for drawing units, with `under` (the card, or the card with strokes) copied in. */
function begin(canvas: HTMLCanvasElement, under: HTMLCanvasElement): Ctx | null {
  const c = canvas.getContext('2d');
  if (!c) return null;
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalAlpha = 1;
  c.drawImage(under, 0, 0);
  c.setTransform(canvas.width / SKY_WIDTH, 0, 0, canvas.height / SKY_HEIGHT, 0, 0);
  c.lineCap = 'round';
  c.lineJoin = 'round';
  return c;
}

/** Strokes from `from` on, up to `progress`; the pen while still drawing, else null. */
function paintFrom(c: Ctx, drawing: SkyDrawing, from: number, progress: number, pen: At | null): SkyPen | null {
  for (let i = from; i < drawing.length; i++) {
    const s = drawing[i]!;
    if (!s.points.length || (progress < 1 && s.points[0]!.t > progress)) break;
    const r = paintStroke(c, s, progress);
    pen = r.end;
    if (r.cut) break;
  }
  if (progress >= 1 || !pen) return null;
  c.fillStyle = '#fffdea';
  glint(c, pen.x, pen.y, 8 + 2 * Math.sin(progress * 35));
  glint(c, pen.x + 6, pen.y - 6, 2.6);
  return { x: pen.x / SKY_WIDTH, y: pen.y / SKY_HEIGHT };
}

/** Draws the drawing up to `progress` (0…1 of its times); the pen while it is still drawing, else null. */
export function drawSky(canvas: HTMLCanvasElement, drawing: SkyDrawing, progress: number): SkyPen | null {
  const c = begin(canvas, card(canvas.width, canvas.height));
  return c ? paintFrom(c, drawing, 0, progress, null) : null;
}

/**
 * Playback keeps the strokes already finished on a layer of their own, so a
 * redraw copies it and paints only the stroke in progress and the pen.
 */
function playbackLayer(canvas: HTMLCanvasElement, drawing: SkyDrawing) {
  const layer = document.createElement('canvas');
  layer.width = canvas.width;
  layer.height = canvas.height;
  const lc = begin(layer, card(canvas.width, canvas.height));
  let done = 0;
  let last: At | null = null;
  return (progress: number): SkyPen | null => {
    if (!lc || progress >= 1) return drawSky(canvas, drawing, progress);
    while (done < drawing.length) {
      const pts = drawing[done]!.points;
      if (!pts.length || pts.at(-1)!.t > progress) break;
      last = paintStroke(lc, drawing[done]!, 1).end;
      done++;
    }
    const c = begin(canvas, layer);
    return c ? paintFrom(c, drawing, done, progress, last) : null;
  };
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
  const redraw = playbackLayer(canvas, d);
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
    const pen = redraw(progress);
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
