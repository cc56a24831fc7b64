// DOM-free. Thins a drawing to a number of points, keeping each stroke's ends
// and, one at a time, the point that strays furthest from what is kept. The
// order of choices is fixed so that both desks get the same points.
import type { SkyDrawing, SkyPoint } from './drawing';
import { pointCount } from './drawing';

interface Span {
  stroke: number;
  start: number;
  end: number;
  pick: number;
  score: number;
}

function segmentDistance(p: SkyPoint, a: SkyPoint, b: SkyPoint): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len2 = dx * dx + dy * dy;
  const u = len2 > 0 ? Math.min(1, Math.max(0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2)) : 0;
  const ex = p.x - (a.x + u * dx);
  const ey = p.y - (a.y + u * dy);
  // sqrt rather than hypot: plain IEEE steps give the same picks on every engine
  return Math.sqrt(ex * ex + ey * ey);
}

function span(points: readonly SkyPoint[], stroke: number, start: number, end: number): Span | null {
  if (end - start < 2) return null;
  let pick = Math.floor((start + end) / 2);
  let far = 0;
  for (let i = start + 1; i < end; i++) {
    const d = segmentDistance(points[i]!, points[start]!, points[end]!);
    if (d > far) {
      far = d;
      pick = i;
    }
  }
  return { stroke, start, end, pick, score: far * far + (end - start) * 0.0000001 };
}

/** The drawing with at most `limit` points (unchanged when it already fits). */
export function simplify(drawing: SkyDrawing, limit: number): SkyDrawing {
  if (pointCount(drawing) <= limit) return drawing;
  const kept = drawing.map((s) => {
    const k = new Uint8Array(s.points.length);
    if (s.points.length) {
      k[0] = 1;
      k[s.points.length - 1] = 1;
    }
    return k;
  });
  let budget = limit;
  for (const k of kept) for (const v of k) budget -= v;
  const candidates: Span[] = [];
  const add = (c: Span | null) => {
    if (c) candidates.push(c);
  };
  drawing.forEach((s, i) => add(span(s.points, i, 0, s.points.length - 1)));
  while (budget > 0 && candidates.length) {
    let best = 0;
    for (let i = 1; i < candidates.length; i++) if (candidates[i]!.score > candidates[best]!.score) best = i;
    const c = candidates[best]!;
    const last = candidates.pop()!;
    if (best < candidates.length) candidates[best] = last;
    kept[c.stroke]![c.pick] = 1;
    budget--;
    const points = drawing[c.stroke]!.points;
    add(span(points, c.stroke, c.start, c.pick));
    add(span(points, c.stroke, c.pick, c.end));
  }
  return drawing.map((s, i) => ({ ink: s.ink, points: s.points.filter((_, j) => kept[i]![j] === 1) }));
}
