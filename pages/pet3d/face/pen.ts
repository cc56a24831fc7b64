import type { FaceCanvas } from './canvas';

const TAU = Math.PI * 2;
export const FACE_FONT = '"Segoe UI Variable Display", "Segoe UI", system-ui, sans-serif';

/** The small drawing vocabulary the face screen is described in. */
export class FacePen {
  constructor(
    readonly ctx: FaceCanvas,
    /** Default glow colour: the pet's accent. */
    public accent: string,
  ) {}

  /** Fill and stroke colour c with a glow of colour g. */
  glow(c: string, g: string = this.accent, b = 16): void {
    const ctx = this.ctx;
    ctx.fillStyle = c;
    ctx.strokeStyle = c;
    ctx.shadowColor = g;
    ctx.shadowBlur = b;
  }

  /** Drop the glow, keeping the colours. */
  noGlow(): void {
    this.ctx.shadowBlur = 0;
  }

  width(w: number): void {
    this.ctx.lineWidth = w;
  }

  /** Strokes an arc from a·π to b·π. */
  arc(x: number, y: number, r: number, a: number, b: number): void {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.arc(x, y, r, a * Math.PI, b * Math.PI);
    ctx.stroke();
  }

  /** Adds a full ellipse to a fresh path; the vertical radius is at least 1. */
  ellipsePath(x: number, y: number, rx: number, ry: number): void {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.ellipse(x, y, Math.max(0, rx), Math.max(1, ry), 0, 0, TAU);
  }

  fillEllipse(x: number, y: number, rx: number, ry: number): void {
    this.ellipsePath(x, y, rx, ry);
    this.ctx.fill();
  }

  strokeCircle(x: number, y: number, r: number): void {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.arc(x, y, r, 0, TAU);
    ctx.stroke();
  }

  /** Strokes straight segments through the points (x0, y0, x1, y1, ...). */
  polyline(...xy: number[]): void {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.moveTo(xy[0]!, xy[1]!);
    for (let i = 2; i + 1 < xy.length; i += 2) ctx.lineTo(xy[i]!, xy[i + 1]!);
    ctx.stroke();
  }

  line(x0: number, y0: number, x1: number, y1: number): void {
    this.polyline(x0, y0, x1, y1);
  }

  /** A ten-point star, stroked and filled. */
  star(x: number, y: number, r: number): void {
    const ctx = this.ctx;
    ctx.beginPath();
    for (let i = 0; i < 10; i++) {
      const rr = i % 2 === 0 ? r : 0.46 * r;
      const a = -Math.PI / 2 + (i * Math.PI) / 5;
      const px = x + rr * Math.cos(a);
      const py = y + rr * Math.sin(a);
      if (i === 0) ctx.moveTo(px, py);
      else ctx.lineTo(px, py);
    }
    ctx.closePath();
    ctx.lineJoin = 'round';
    ctx.lineWidth = 5;
    ctx.stroke();
    ctx.fill();
  }

  /** The path of the face's small heart of size k. */
  heartPath(x: number, y: number, k: number): void {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.moveTo(x, y + 22 * k);
    ctx.bezierCurveTo(x - 40 * k, y - 4 * k, x - 18 * k, y - 34 * k, x, y - 10 * k);
    ctx.bezierCurveTo(x + 18 * k, y - 34 * k, x + 40 * k, y - 4 * k, x, y + 22 * k);
    ctx.closePath();
  }

  heart(x: number, y: number, k: number): void {
    this.heartPath(x, y, k);
    this.ctx.fill();
  }

  /** A four-point sparkle of size w, filled. */
  sparkle(x: number, y: number, w: number): void {
    const ctx = this.ctx;
    const a = 0.14 * w;
    const b = 0.13 * w;
    ctx.beginPath();
    ctx.moveTo(x, y - w);
    ctx.quadraticCurveTo(x + a, y - b, x + w, y);
    ctx.quadraticCurveTo(x + a, y + b, x, y + w);
    ctx.quadraticCurveTo(x - a, y + b, x - w, y);
    ctx.quadraticCurveTo(x - a, y - b, x, y - w);
    ctx.closePath();
    ctx.fill();
  }

  /** Bold centred text of the given pixel size, its middle on y. */
  /** Centred text; with `maxWidth` a longer text is narrowed to fit. */
  text(s: string, x: number, y: number, px: number, maxWidth?: number): void {
    const ctx = this.ctx;
    ctx.font = `700 ${px}px ${FACE_FONT}`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    if (maxWidth === undefined) ctx.fillText(s, x, y);
    else ctx.fillText(s, x, y, maxWidth);
  }

  fillRoundRect(x: number, y: number, w: number, h: number, r: number): void {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.roundRect(x, y, w, h, r);
    ctx.fill();
  }

  strokeRoundRect(x: number, y: number, w: number, h: number, r: number): void {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.roundRect(x, y, w, h, r);
    ctx.stroke();
  }
}
