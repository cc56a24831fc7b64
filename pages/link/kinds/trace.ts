// Whether a sky note's trace decodes: version 1, at most 16 strokes of a
// known ink and 224 points in all, the points' times starting at 0, never
// going back and ending at 255. DOM-free.
import { fromBase64Url } from '../../shared';

export const TRACE_LONGEST = 940;
const INKS = 5;
const STROKES = 16;
const POINTS = 224;

function traceBytes(v: unknown): Uint8Array | null {
  if (typeof v !== 'string' || v.length === 0 || v.length > TRACE_LONGEST || !/^[A-Za-z0-9_-]+$/.test(v)) return null;
  try {
    return fromBase64Url(v);
  } catch {
    return null;
  }
}

export function validTrace(v: unknown): v is string {
  const b = traceBytes(v);
  if (!b || b.length < 1 || b[0] !== 1) return false;
  let at = 1;
  const counts: number[] = [];
  // Stroke headers come first, then every point; how many headers there are
  // follows from the bytes left: 2 per stroke plus 3 per point.
  for (let strokes = 1; strokes <= STROKES; strokes++) {
    const headerEnd = 1 + 2 * strokes;
    if (headerEnd > b.length) return false;
    let points = 0;
    for (let i = 1; i < headerEnd; i += 2) points += b[i + 1]!;
    if (headerEnd + 3 * points === b.length) {
      for (let i = 1; i < headerEnd; i += 2) {
        if (b[i]! >= INKS || b[i + 1] === 0) return false;
        counts.push(b[i + 1]!);
      }
      at = headerEnd;
      break;
    }
  }
  const total = counts.reduce((a, n) => a + n, 0);
  if (!counts.length || total > POINTS) return false;
  let last = -1;
  for (let p = 0; p < total; p++) {
    const t = b[at + 3 * p + 2]!;
    if ((p === 0 && t !== 0) || t < last) return false;
    last = t;
  }
  return last === 255 || total === 1;
}
