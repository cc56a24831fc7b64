import type { FaceCanvas } from '../face/canvas';

/** A gradient as the recorder sees it. */
export class RecordedGradient {
  readonly stops: [number, string][] = [];
  constructor(readonly kind: 'linear' | 'radial', readonly args: number[]) {}
  addColorStop(offset: number, colour: string): void {
    this.stops.push([offset, colour]);
  }
}

/** One drawing call with the state it was made in. */
export interface RecordedCall {
  op: string;
  args: unknown[];
  /** The call's first point (x, y) through the current transform, when it has one. */
  at?: [number, number];
  /** The current transform's scale (uniform scales only). */
  scale: number;
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  shadowColor: string;
  shadowBlur: number;
  globalAlpha: number;
  font: string;
}

type Matrix = [number, number, number, number, number, number];

const POINT_OPS = new Set(['moveTo', 'lineTo', 'arc', 'ellipse', 'rect', 'roundRect', 'fillText', 'fillRect', 'clearRect', 'drawImage']);

/**
 * A 2D context that draws nothing and remembers every call, for tests of the
 * face, symbol and badge pictures: they check what was drawn where, not pixels.
 */
export class FaceRecorder implements FaceCanvas {
  readonly log: RecordedCall[] = [];
  fillStyle: string | CanvasGradient | CanvasPattern = '#000';
  strokeStyle: string | CanvasGradient | CanvasPattern = '#000';
  lineWidth = 1;
  lineCap: CanvasLineCap = 'butt';
  lineJoin: CanvasLineJoin = 'miter';
  shadowColor = 'rgba(0, 0, 0, 0)';
  shadowBlur = 0;
  shadowOffsetX = 0;
  shadowOffsetY = 0;
  globalAlpha = 1;
  font = '10px sans-serif';
  textAlign: CanvasTextAlign = 'start';
  textBaseline: CanvasTextBaseline = 'alphabetic';
  private m: Matrix = [1, 0, 0, 1, 0, 0];
  private stack: { m: Matrix; state: Record<string, unknown> }[] = [];

  private static readonly STATE = [
    'fillStyle',
    'strokeStyle',
    'lineWidth',
    'lineCap',
    'lineJoin',
    'shadowColor',
    'shadowBlur',
    'shadowOffsetX',
    'shadowOffsetY',
    'globalAlpha',
    'font',
    'textAlign',
    'textBaseline',
  ] as const;

  private rec(op: string, args: unknown[]): void {
    const [a, b, c, d, e, f] = this.m;
    let at: [number, number] | undefined;
    if (POINT_OPS.has(op)) {
      const i = op === 'fillText' ? 1 : op === 'drawImage' ? 1 : 0;
      const x = args[i] as number;
      const y = args[i + 1] as number;
      at = [a * x + c * y + e, b * x + d * y + f];
    }
    this.log.push({
      op,
      args,
      at,
      scale: Math.hypot(a, b),
      fillStyle: this.fillStyle,
      strokeStyle: this.strokeStyle,
      lineWidth: this.lineWidth,
      shadowColor: this.shadowColor,
      shadowBlur: this.shadowBlur,
      globalAlpha: this.globalAlpha,
      font: this.font,
    });
  }

  /** The calls of one kind. */
  calls(op: string): RecordedCall[] {
    return this.log.filter((c) => c.op === op);
  }

  save(): void {
    const state: Record<string, unknown> = {};
    for (const k of FaceRecorder.STATE) state[k] = this[k];
    this.stack.push({ m: [...this.m], state });
  }
  restore(): void {
    const top = this.stack.pop();
    if (!top) return;
    this.m = top.m;
    Object.assign(this, top.state);
  }
  translate(x: number, y: number): void {
    const [a, b, c, d, e, f] = this.m;
    this.m = [a, b, c, d, a * x + c * y + e, b * x + d * y + f];
  }
  scale(x: number, y: number): void {
    const [a, b, c, d, e, f] = this.m;
    this.m = [a * x, b * x, c * y, d * y, e, f];
  }
  rotate(r: number): void {
    const [a, b, c, d, e, f] = this.m;
    const cs = Math.cos(r);
    const sn = Math.sin(r);
    this.m = [a * cs + c * sn, b * cs + d * sn, c * cs - a * sn, d * cs - b * sn, e, f];
  }
  setTransform(...args: unknown[]): void {
    const n = args as number[];
    this.m = n.length >= 6 ? [n[0]!, n[1]!, n[2]!, n[3]!, n[4]!, n[5]!] : [1, 0, 0, 1, 0, 0];
  }
  beginPath(): void {
    this.rec('beginPath', []);
  }
  closePath(): void {
    this.rec('closePath', []);
  }
  moveTo(x: number, y: number): void {
    this.rec('moveTo', [x, y]);
  }
  lineTo(x: number, y: number): void {
    this.rec('lineTo', [x, y]);
  }
  quadraticCurveTo(...args: number[]): void {
    this.rec('quadraticCurveTo', args);
  }
  bezierCurveTo(...args: number[]): void {
    this.rec('bezierCurveTo', args);
  }
  arc(...args: unknown[]): void {
    this.rec('arc', args);
  }
  ellipse(...args: unknown[]): void {
    this.rec('ellipse', args);
  }
  rect(...args: number[]): void {
    this.rec('rect', args);
  }
  roundRect(...args: unknown[]): void {
    this.rec('roundRect', args);
  }
  fill(...args: unknown[]): void {
    this.rec('fill', args);
  }
  stroke(...args: unknown[]): void {
    this.rec('stroke', args);
  }
  clip(...args: unknown[]): void {
    this.rec('clip', args);
  }
  fillText(...args: unknown[]): void {
    this.rec('fillText', args);
  }
  clearRect(...args: number[]): void {
    this.rec('clearRect', args);
  }
  fillRect(...args: number[]): void {
    this.rec('fillRect', args);
  }
  drawImage(...args: unknown[]): void {
    this.rec('drawImage', args);
  }
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): CanvasGradient {
    return new RecordedGradient('linear', [x0, y0, x1, y1]);
  }
  createRadialGradient(x0: number, y0: number, r0: number, x1: number, y1: number, r1: number): CanvasGradient {
    return new RecordedGradient('radial', [x0, y0, r0, x1, y1, r1]);
  }
}
