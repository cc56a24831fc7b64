// DOM-free. A sky note's drawing: strokes of light in one of five inks on a
// 360 × 198 area, and the limits a drawing keeps so that it travels inside a
// tender note.

export interface SkyPoint {
  x: number;
  y: number;
  /** Milliseconds while drawing; 0…1 once decoded from a trace. */
  t: number;
}

export interface SkyStroke {
  /** Index into `SKY_INKS`. */
  ink: number;
  points: SkyPoint[];
}

export type SkyDrawing = SkyStroke[];

export interface SkyInk {
  name: string;
  colour: string;
}

export const SKY_INKS: readonly SkyInk[] = [
  { name: 'Rose', colour: '#ff98c1' },
  { name: 'Sunbeam', colour: '#ffd580' },
  { name: 'Mint', colour: '#75efd1' },
  { name: 'Iris', colour: '#bfa7ff' },
  { name: 'Moonlight', colour: '#fff7ee' },
];

export const INK_ROSE = 0;
export const INK_SUNBEAM = 1;
export const INK_MINT = 2;
export const INK_IRIS = 3;
export const INK_MOONLIGHT = 4;

export const SKY_WIDTH = 360;
export const SKY_HEIGHT = 198;
export const SKY_MAX_STROKES = 16;
/** Points a trace holds at most. */
export const SKY_MAX_POINTS = 224;
/** Points one stroke may gather while it is drawn. */
export const SKY_STROKE_POINTS = 1024;
/** What a stroke that reaches `SKY_STROKE_POINTS` is simplified to. */
export const SKY_STROKE_KEEP = 512;
/** 1 + 16 × 2 + 224 × 3 bytes as base64url. */
export const SKY_TRACE_LONGEST = 940;

export function pointCount(d: SkyDrawing): number {
  let n = 0;
  for (const s of d) n += s.points.length;
  return n;
}

/** How long a decoded drawing takes to play (ms). */
export function playbackMs(d: SkyDrawing): number {
  return Math.min(5800, 1400 + 23 * pointCount(d) + 160 * d.length);
}

export function copyDrawing(d: SkyDrawing): SkyDrawing {
  return d.map((s) => ({ ink: s.ink, points: s.points.map((p) => ({ x: p.x, y: p.y, t: p.t })) }));
}
