// DOM-free. The trace: a drawing as version-1 bytes, base64url. Each stroke
// is its ink and point count followed by its points, three bytes each (x, y
// and time, all scaled to 0…255). Encoding thins and re-times the drawing;
// decoding refuses anything that would not encode back to the same text.
import { fromBase64Url, toBase64Url } from '../../shared';
import type { SkyDrawing, SkyStroke } from './drawing';
import {
  SKY_HEIGHT, SKY_INKS, SKY_MAX_POINTS, SKY_MAX_STROKES, SKY_STROKE_POINTS, SKY_TRACE_LONGEST, SKY_WIDTH, copyDrawing, playbackMs,
} from './drawing';
import { simplify } from './simplify';

export const TRACE_VERSION = 1;
const STROKE_GAP_MS = 125;
const MIN_GAP_MS = 10;
const MAX_GAP_MS = 170;

const byte = (v: number): number => Math.round(Math.min(1, Math.max(0, v)) * 255);

/** Why a drawing cannot be encoded, or null when it can. */
export function drawingFault(d: unknown): string | null {
  if (!Array.isArray(d) || d.length === 0) return 'empty';
  if (d.length > SKY_MAX_STROKES) return 'too many strokes';
  for (const s of d as unknown[]) {
    const st = s as Partial<SkyStroke> | null;
    if (!st || typeof st !== 'object' || !Number.isInteger(st.ink) || st.ink! < 0 || st.ink! >= SKY_INKS.length) return 'unknown ink';
    if (!Array.isArray(st.points) || st.points.length === 0) return 'empty stroke';
    if (st.points.length > SKY_STROKE_POINTS) return 'stroke too long';
    for (const p of st.points) {
      if (!p || typeof p !== 'object' || !Number.isFinite(p.x) || !Number.isFinite(p.y) || !Number.isFinite(p.t)) return 'bad point';
    }
  }
  return null;
}

/** The drawing's trace text, or null when it breaks the limits. */
export function encodeTrace(drawing: unknown): string | null {
  if (drawingFault(drawing) !== null) return null;
  const thin = simplify(drawing as SkyDrawing, SKY_MAX_POINTS);
  // Re-time: strokes follow each other by a fixed pause; within a stroke the
  // real gaps are kept, but neither a stall nor a burst survives.
  const times: number[][] = [];
  let clock = 0;
  let first = true;
  for (const s of thin) {
    const row: number[] = [];
    s.points.forEach((p, i) => {
      if (first) clock = 0;
      else if (i === 0) clock += STROKE_GAP_MS;
      else clock += Math.min(MAX_GAP_MS, Math.max(MIN_GAP_MS, p.t - s.points[i - 1]!.t));
      first = false;
      row.push(clock);
    });
    times.push(row);
  }
  const total = clock || 1;
  const bytes: number[] = [TRACE_VERSION];
  thin.forEach((s, i) => {
    bytes.push(s.ink, s.points.length);
    s.points.forEach((p, j) => bytes.push(byte(p.x / SKY_WIDTH), byte(p.y / SKY_HEIGHT), byte(times[i]![j]! / total)));
  });
  return toBase64Url(Uint8Array.from(bytes));
}

function traceBytes(v: unknown): Uint8Array | null {
  if (typeof v !== 'string' || v.length === 0 || v.length > SKY_TRACE_LONGEST || !/^[A-Za-z0-9_-]+$/.test(v)) return null;
  let b: Uint8Array;
  try {
    b = fromBase64Url(v);
  } catch {
    return null;
  }
  // Stray low bits in the last character would give a second text for the same bytes.
  return toBase64Url(b) === v ? b : null;
}

/** The drawing a trace holds (times 0…1), or null for anything else. */
export function decodeTrace(v: unknown): SkyDrawing | null {
  const b = traceBytes(v);
  if (!b || b.length < 6 || b[0] !== TRACE_VERSION) return null;
  const out: SkyDrawing = [];
  let at = 1;
  let total = 0;
  let lastT = -1;
  while (at < b.length) {
    if (at + 2 > b.length) return null;
    const ink = b[at]!;
    const count = b[at + 1]!;
    at += 2;
    if (ink >= SKY_INKS.length || count === 0 || at + 3 * count > b.length) return null;
    total += count;
    if (total > SKY_MAX_POINTS || out.length + 1 > SKY_MAX_STROKES) return null;
    const points = [];
    for (let i = 0; i < count; i++, at += 3) {
      const t = b[at + 2]!;
      if (t < lastT || (lastT < 0 && t !== 0)) return null;
      lastT = t;
      points.push({ x: (b[at]! * SKY_WIDTH) / 255, y: (b[at + 1]! * SKY_HEIGHT) / 255, t: t / 255 });
    }
    out.push({ ink, points });
  }
  if (total > 1 && lastT !== 255) return null;
  return out;
}

/** A well-formed trace: it decodes. */
export function validTrace(v: unknown): v is string {
  return decodeTrace(v) !== null;
}

/** A received drawing to draw on (times in ms of its playback), or null when it has no room for a stroke. */
export function replyBase(trace: unknown): SkyDrawing | null {
  const d = decodeTrace(trace);
  if (!d || d.length >= SKY_MAX_STROKES) return null;
  const ms = playbackMs(d);
  const out = copyDrawing(d);
  for (const s of out) for (const p of s.points) p.t *= ms;
  return out;
}

/** The trace has room for at least one more stroke. */
export function traceHasRoom(trace: unknown): boolean {
  const d = decodeTrace(trace);
  return d !== null && d.length < SKY_MAX_STROKES;
}
