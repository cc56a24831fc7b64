// Fewer triangles for a geometry drawn small: edge collapse under a quadric
// error. DOM-free, so it is tested in Node.
import { BufferAttribute, BufferGeometry, type InterleavedBufferAttribute } from 'three';

export interface SimplifyOptions {
  /**
   * How far (geometry units) the simplified surface may move from the
   * planes of the triangles it replaces, and a textured vertex from where
   * its texel was.
   */
  error: number;
  /** Attributes left out of the result (a `uv` no material reads), so their seams do not hold vertices back. */
  drop?: readonly string[];
  /** How far (0–1 per channel) the colours at an edge's ends may differ for it to collapse; larger steps are seams. */
  colourStep?: number;
}

// A collapse may turn a triangle around the moved vertex by this much at most (cosine).
const MAX_TURN = 0.5;

/**
 * A copy of `source` with fewer triangles, or null when none could go.
 *
 * Each step moves a vertex onto a neighbour (so every kept vertex keeps its
 * own attributes exactly) along the edge whose quadric error, the summed
 * squared distances to the planes of the original triangles around it, is
 * least, until the next would exceed `error`. A vertex stays where it is when
 * it lies on the outline of an open surface, on a seam (where the same
 * position carries other normals, colours or texture coordinates), or where
 * two material groups meet; so outlines, colour seams and groups stay
 * whole, and the groups of the result are those of the source, in order.
 */
export function simplifyGeometry(source: BufferGeometry, options: SimplifyOptions): BufferGeometry | null {
  const positionAttr = source.getAttribute('position');
  if (!positionAttr || positionAttr.itemSize < 3) return null;
  const drop = new Set(options.drop ?? []);
  const names = Object.keys(source.attributes).filter((n) => !drop.has(n));
  const attrs = names.map((n) => source.getAttribute(n));
  const total = source.index ? source.index.count : positionAttr.count;
  const tris = Math.floor(total / 3);
  if (tris === 0) return null;
  const corner = (i: number) => (source.index ? source.index.getX(i) : i);

  // Vertices with every kept attribute equal are one vertex; equal positions one point.
  const firstOf: number[] = []; // source vertex behind each vertex
  const pointOfVertex: number[] = [];
  const vertexCount: number[] = []; // vertices per point
  const pointFirst: number[] = []; // source vertex behind each point
  const remap = new Int32Array(positionAttr.count).fill(-1);
  const sameVertex = (a: number, b: number) => attrs.every((x) => sameComponents(x, a, b));
  const samePoint = (a: number, b: number) => sameComponents(positionAttr, a, b, 3);
  const vertexOf = new HashedSet(sameVertex);
  const pointOf = new HashedSet(samePoint);
  const weld = (sv: number): number => {
    if (remap[sv]! >= 0) return remap[sv]!;
    let hv = 0;
    for (const a of attrs) hv = hashComponents(a, sv, hv);
    let v = vertexOf.find(hv, sv, firstOf);
    if (v < 0) {
      v = firstOf.length;
      vertexOf.add(hv, v);
      firstOf.push(sv);
      const hp = hashComponents(positionAttr, sv, 0, 3);
      let p = pointOf.find(hp, sv, pointFirst);
      if (p < 0) {
        p = pointFirst.length;
        pointOf.add(hp, p);
        pointFirst.push(sv);
        vertexCount.push(0);
      }
      pointOfVertex.push(p);
      vertexCount[p]!++;
    }
    remap[sv] = v;
    return v;
  };

  const groups = source.groups.length > 0 ? source.groups : [{ start: 0, count: total, materialIndex: 0 }];
  const triGroup = new Int32Array(tris).fill(-1);
  groups.forEach((g, gi) => {
    const end = Math.min(total, g.start + g.count);
    for (let i = Math.ceil(g.start / 3); i * 3 + 2 < end; i++) if (triGroup[i] === -1) triGroup[i] = gi;
  });

  // Triangles as vertices; topology as points.
  const tv = new Int32Array(tris * 3);
  const alive = new Uint8Array(tris);
  for (let t = 0; t < tris; t++) {
    for (let k = 0; k < 3; k++) tv[t * 3 + k] = weld(corner(t * 3 + k));
    const [a, b, c] = [pointOfVertex[tv[t * 3]!]!, pointOfVertex[tv[t * 3 + 1]!]!, pointOfVertex[tv[t * 3 + 2]!]!];
    alive[t] = triGroup[t]! >= 0 && a !== b && b !== c && a !== c ? 1 : 0;
  }
  const points = vertexCount.length;
  const px = new Float64Array(points * 3);
  for (let v = 0; v < firstOf.length; v++) {
    const p = pointOfVertex[v]!;
    px[p * 3] = positionAttr.getX(firstOf[v]!);
    px[p * 3 + 1] = positionAttr.getY(firstOf[v]!);
    px[p * 3 + 2] = positionAttr.getZ(firstOf[v]!);
  }
  const around: number[][] = Array.from({ length: points }, () => []);
  for (let t = 0; t < tris; t++) if (alive[t]) for (let k = 0; k < 3; k++) around[pointOfVertex[tv[t * 3 + k]!]!]!.push(t);

  // Points that never move: seams, outlines, non-manifold edges, group borders.
  const fixed = new Uint8Array(points);
  const groupOf = new Int32Array(points).fill(-1);
  const edgeUse = new Map<number, number>();
  const edgeKey = (a: number, b: number) => (a < b ? a * points + b : b * points + a);
  for (let t = 0; t < tris; t++) {
    if (!alive[t]) continue;
    for (let k = 0; k < 3; k++) {
      const a = pointOfVertex[tv[t * 3 + k]!]!;
      const b = pointOfVertex[tv[t * 3 + ((k + 1) % 3)]!]!;
      edgeUse.set(edgeKey(a, b), (edgeUse.get(edgeKey(a, b)) ?? 0) + 1);
      const g = triGroup[t]!;
      if (groupOf[a] === -1) groupOf[a] = g;
      else if (groupOf[a] !== g) fixed[a] = 1;
    }
  }
  const colours = names.indexOf('color') >= 0 ? source.getAttribute('color') : null;
  const step = options.colourStep ?? 0.02;
  if (colours) {
    // both ends of an edge across a step of colour stay, so the step keeps its place and width
    for (let t = 0; t < tris; t++) {
      if (!alive[t]) continue;
      for (let k = 0; k < 3; k++) {
        const a = tv[t * 3 + k]!;
        const b = tv[t * 3 + ((k + 1) % 3)]!;
        for (let c = 0; c < colours.itemSize; c++) {
          if (Math.abs(colours.getComponent(firstOf[a]!, c) - colours.getComponent(firstOf[b]!, c)) > step) {
            fixed[pointOfVertex[a]!] = fixed[pointOfVertex[b]!] = 1;
          }
        }
      }
    }
  }
  for (const [key, uses] of edgeUse) {
    if (uses === 2) continue;
    fixed[Math.floor(key / points)] = 1;
    fixed[key % points] = 1;
  }
  for (let p = 0; p < points; p++) if (vertexCount[p]! > 1) fixed[p] = 1;

  // Plane quadrics (10 numbers a point) of the triangles around each point, and how many planes each holds.
  const Q = new Float64Array(points * 10);
  const planes = new Float64Array(points);
  // each triangle's normal as it stands, NaN where it has none
  const normals = new Float64Array(tris * 3);
  const n = [0, 0, 0];
  const keepNormal = (t: number): boolean => {
    const ok = normalOf(t, n);
    normals[t * 3] = ok ? n[0]! : NaN;
    normals[t * 3 + 1] = n[1]!;
    normals[t * 3 + 2] = n[2]!;
    return ok;
  };
  for (let t = 0; t < tris; t++) {
    if (!alive[t] || !keepNormal(t)) continue;
    const a = pointOfVertex[tv[t * 3]!]!;
    const d = -(n[0]! * px[a * 3]! + n[1]! * px[a * 3 + 1]! + n[2]! * px[a * 3 + 2]!);
    const [a0, a1, a2] = n as [number, number, number];
    for (let k = 0; k < 3; k++) {
      const q = pointOfVertex[tv[t * 3 + k]!]! * 10;
      Q[q] += a0 * a0;
      Q[q + 1] += a0 * a1;
      Q[q + 2] += a0 * a2;
      Q[q + 3] += a0 * d;
      Q[q + 4] += a1 * a1;
      Q[q + 5] += a1 * a2;
      Q[q + 6] += a1 * d;
      Q[q + 7] += a2 * a2;
      Q[q + 8] += a2 * d;
      Q[q + 9] += d * d;
      planes[q / 10]!++;
    }
  }

  function normalOf(t: number, out: number[], moved = -1, to = -1): boolean {
    let a = pointOfVertex[tv[t * 3]!]!;
    let b = pointOfVertex[tv[t * 3 + 1]!]!;
    let c = pointOfVertex[tv[t * 3 + 2]!]!;
    if (a === moved) a = to;
    if (b === moved) b = to;
    if (c === moved) c = to;
    const ux = px[b * 3]! - px[a * 3]!;
    const uy = px[b * 3 + 1]! - px[a * 3 + 1]!;
    const uz = px[b * 3 + 2]! - px[a * 3 + 2]!;
    const vx = px[c * 3]! - px[a * 3]!;
    const vy = px[c * 3 + 1]! - px[a * 3 + 1]!;
    const vz = px[c * 3 + 2]! - px[a * 3 + 2]!;
    const x = uy * vz - uz * vy;
    const y = uz * vx - ux * vz;
    const z = ux * vy - uy * vx;
    const len = Math.hypot(x, y, z);
    if (!(len > 1e-12)) return false;
    out[0] = x / len;
    out[1] = y / len;
    out[2] = z / len;
    return true;
  }

  const uv = names.indexOf('uv') >= 0 ? source.getAttribute('uv') : null;
  const limit = options.error * options.error;
  const after = [0, 0, 0];

  // Marks on points for the link condition: a new number for each set.
  const marks = new Int32Array(points);
  let mark = 0;

  /** The vertex (of point `to`) that takes `from`'s place, or -1 when the move is not allowed. */
  function collapseVertex(from: number, to: number): number {
    let target = -1;
    let shared = 0;
    for (const t of around[from]!) {
      for (let k = 0; k < 3; k++) {
        const v = tv[t * 3 + k]!;
        if (pointOfVertex[v] !== to) continue;
        if (target !== -1 && target !== v) return -1; // the edge runs along a seam of `to`
        target = v;
        shared++;
      }
    }
    if (shared !== 2) return -1;
    // link condition: the two ends share no neighbour but the edge's two triangles' tips
    const near = ++mark;
    for (const t of around[to]!) for (let k = 0; k < 3; k++) marks[pointOfVertex[tv[t * 3 + k]!]!] = near;
    const common = ++mark;
    let count = 0;
    for (const t of around[from]!) {
      for (let k = 0; k < 3; k++) {
        const p = pointOfVertex[tv[t * 3 + k]!]!;
        if (p === from || p === to || marks[p] !== near) continue;
        marks[p] = common;
        count++;
      }
    }
    return count === 2 ? target : -1;
  }

  /** The cost of moving point `from` onto `to`, Infinity when it may not move there. */
  function cost(from: number, to: number): number {
    const e = px;
    const x = e[to * 3]!;
    const y = e[to * 3 + 1]!;
    const z = e[to * 3 + 2]!;
    let c = 0;
    for (let q = from * 10, k = 0; k < 2; q = to * 10, k++) {
      c +=
        Q[q]! * x * x + 2 * Q[q + 1]! * x * y + 2 * Q[q + 2]! * x * z + 2 * Q[q + 3]! * x +
        Q[q + 4]! * y * y + 2 * Q[q + 5]! * y * z + 2 * Q[q + 6]! * y +
        Q[q + 7]! * z * z + 2 * Q[q + 8]! * z + Q[q + 9]!;
    }
    // the mean squared distance to those planes (rounding can take a sum of squares below 0)
    c = Math.max(0, c / (planes[from]! + planes[to]!));
    if (!(c <= limit)) return Infinity;
    for (const t of around[from]!) {
      if (hasPoint(t, to)) continue;
      if (normals[t * 3] !== normals[t * 3] || !normalOf(t, after, from, to)) return Infinity;
      if (normals[t * 3]! * after[0]! + normals[t * 3 + 1]! * after[1]! + normals[t * 3 + 2]! * after[2]! < MAX_TURN) return Infinity;
    }
    const target = collapseVertex(from, to);
    if (target < 0) return Infinity;
    if (colours) {
      const a = firstOf[vertexOfPoint(from)]!;
      const b = firstOf[target]!;
      for (let k = 0; k < colours.itemSize; k++) if (Math.abs(colours.getComponent(a, k) - colours.getComponent(b, k)) > step) return Infinity;
    }
    if (uv && !texelsStay(from, to, target)) return Infinity;
    return c;
  }

  function hasPoint(t: number, p: number): boolean {
    return pointOfVertex[tv[t * 3]!] === p || pointOfVertex[tv[t * 3 + 1]!] === p || pointOfVertex[tv[t * 3 + 2]!] === p;
  }

  function vertexOfPoint(p: number): number {
    const t = around[p]![0]!;
    for (let k = 0; k < 3; k++) if (pointOfVertex[tv[t * 3 + k]!] === p) return tv[t * 3 + k]!;
    return -1;
  }

  /**
   * Whether the texel at `from` still lands near where it was: in the
   * triangle around `to` whose texture coordinates take it in, the
   * position at those coordinates lies within the error of `from`'s.
   */
  function texelsStay(from: number, to: number, target: number): boolean {
    const su = firstOf[vertexOfPoint(from)]!;
    const u0 = uv!.getX(su);
    const v0 = uv!.getY(su);
    for (const t of around[from]!) {
      if (hasPoint(t, to)) continue;
      let va = tv[t * 3]!;
      let vb = tv[t * 3 + 1]!;
      let vc = tv[t * 3 + 2]!;
      if (pointOfVertex[va] === from) va = target;
      if (pointOfVertex[vb] === from) vb = target;
      if (pointOfVertex[vc] === from) vc = target;
      const a = firstOf[va]!;
      const b = firstOf[vb]!;
      const c = firstOf[vc]!;
      const ax = uv!.getX(a), ay = uv!.getY(a);
      const bx = uv!.getX(b) - ax, by = uv!.getY(b) - ay;
      const cx = uv!.getX(c) - ax, cy = uv!.getY(c) - ay;
      const det = bx * cy - by * cx;
      if (Math.abs(det) < 1e-14) continue;
      const s = ((u0 - ax) * cy - (v0 - ay) * cx) / det;
      const r = (bx * (v0 - ay) - by * (u0 - ax)) / det;
      if (s < -1e-9 || r < -1e-9 || s + r > 1 + 1e-9) continue;
      const pa = pointOfVertex[va]! * 3;
      const pb = pointOfVertex[vb]! * 3;
      const pc = pointOfVertex[vc]! * 3;
      let d2 = 0;
      for (let k = 0; k < 3; k++) {
        const at = px[pa + k]! * (1 - s - r) + px[pb + k]! * s + px[pc + k]! * r;
        d2 += (at - px[from * 3 + k]!) ** 2;
      }
      return d2 <= limit;
    }
    return false;
  }

  // Each movable point's cheapest move, in a heap; stale entries are skipped.
  const best = new Int32Array(points).fill(-1);
  const stamp = new Int32Array(points);
  // the neighbours already tried for a point
  const triedAt = new Int32Array(points);
  let tried = 0;
  const heap = new MinHeap();
  const consider = (p: number): void => {
    stamp[p]!++;
    best[p] = -1;
    if (fixed[p]) return;
    let lowest = Infinity;
    const seen = ++tried;
    for (const t of around[p]!) {
      for (let k = 0; k < 3; k++) {
        const q = pointOfVertex[tv[t * 3 + k]!]!;
        if (q === p || triedAt[q] === seen) continue;
        triedAt[q] = seen;
        const c = cost(p, q);
        if (c < lowest) {
          lowest = c;
          best[p] = q;
        }
      }
    }
    if (best[p]! >= 0) heap.push(lowest, p, stamp[p]!);
  };
  for (let p = 0; p < points; p++) consider(p);

  let removed = 0;
  const touched: number[] = [];
  while (heap.size > 0) {
    const { cost: was, point: from, stamp: s } = heap.pop();
    if (s !== stamp[from] || best[from]! < 0) continue;
    const to = best[from]!;
    // a neighbour's move may have made this one dearer or not allowed
    if (!(cost(from, to) <= was)) {
      consider(from);
      continue;
    }
    const target = collapseVertex(from, to);
    touched.length = 0;
    const seen = ++tried;
    for (const t of around[from]!) {
      for (let k = 0; k < 3; k++) {
        const p = pointOfVertex[tv[t * 3 + k]!]!;
        if (p !== from && triedAt[p] !== seen) {
          triedAt[p] = seen;
          touched.push(p);
        }
      }
      if (hasPoint(t, to)) {
        alive[t] = 0;
        removed++;
        for (let k = 0; k < 3; k++) {
          const p = pointOfVertex[tv[t * 3 + k]!]!;
          if (p === from) continue;
          const list = around[p]!;
          const at = list.indexOf(t);
          if (at >= 0) {
            list[at] = list[list.length - 1]!;
            list.pop();
          }
        }
        continue;
      }
      for (let k = 0; k < 3; k++) if (pointOfVertex[tv[t * 3 + k]!] === from) tv[t * 3 + k] = target;
      keepNormal(t);
      around[to]!.push(t);
    }
    around[from] = [];
    for (let i = 0; i < 10; i++) Q[to * 10 + i] += Q[from * 10 + i]!;
    planes[to] += planes[from]!;
    fixed[from] = 1;
    stamp[from]!++;
    for (const p of touched) consider(p);
  }
  if (removed === 0) return null;

  // The kept triangles, group by group, over the vertices they use.
  const out = new BufferGeometry();
  const used = new Int32Array(firstOf.length).fill(-1);
  const order: number[] = [];
  const index: number[] = [];
  groups.forEach((g, gi) => {
    const start = index.length;
    for (let t = 0; t < tris; t++) {
      if (!alive[t] || triGroup[t] !== gi) continue;
      for (let k = 0; k < 3; k++) {
        const v = tv[t * 3 + k]!;
        if (used[v] === -1) {
          used[v] = order.length;
          order.push(firstOf[v]!);
        }
        index.push(used[v]!);
      }
    }
    if (source.groups.length > 0) out.addGroup(start, index.length - start, g.materialIndex);
  });
  names.forEach((name, i) => {
    const a = attrs[i]!;
    const array = new Float32Array(order.length * a.itemSize);
    order.forEach((sv, j) => {
      for (let c = 0; c < a.itemSize; c++) array[j * a.itemSize + c] = a.getComponent(sv, c);
    });
    out.setAttribute(name, new BufferAttribute(array, a.itemSize, a.normalized));
  });
  out.setIndex(index);
  out.computeBoundingSphere();
  return out;
}

/** A binary heap of (cost, point, stamp) entries, cheapest first. */
class MinHeap {
  private readonly costs: number[] = [];
  private readonly points: number[] = [];
  private readonly stamps: number[] = [];

  get size(): number {
    return this.costs.length;
  }

  push(cost: number, point: number, stamp: number): void {
    let i = this.costs.length;
    this.costs.push(cost);
    this.points.push(point);
    this.stamps.push(stamp);
    while (i > 0) {
      const up = (i - 1) >> 1;
      if (this.costs[up]! <= cost) break;
      this.move(up, i);
      i = up;
    }
    this.set(i, cost, point, stamp);
  }

  pop(): { cost: number; point: number; stamp: number } {
    const top = { cost: this.costs[0]!, point: this.points[0]!, stamp: this.stamps[0]! };
    const cost = this.costs.pop()!;
    const point = this.points.pop()!;
    const stamp = this.stamps.pop()!;
    const n = this.costs.length;
    if (n === 0) return top;
    let i = 0;
    for (;;) {
      let c = 2 * i + 1;
      if (c >= n) break;
      if (c + 1 < n && this.costs[c + 1]! < this.costs[c]!) c++;
      if (this.costs[c]! >= cost) break;
      this.move(c, i);
      i = c;
    }
    this.set(i, cost, point, stamp);
    return top;
  }

  private move(from: number, to: number): void {
    this.set(to, this.costs[from]!, this.points[from]!, this.stamps[from]!);
  }

  private set(i: number, cost: number, point: number, stamp: number): void {
    this.costs[i] = cost;
    this.points[i] = point;
    this.stamps[i] = stamp;
  }
}

const bits = new DataView(new ArrayBuffer(8));

/** Folds the bits of a vertex's components (the first `size`, or all) into `h`. */
function hashComponents(a: BufferAttribute | InterleavedBufferAttribute, v: number, h: number, size = a.itemSize): number {
  for (let c = 0; c < size; c++) {
    bits.setFloat64(0, a.getComponent(v, c) + 0); // + 0 makes -0 equal 0
    h = Math.imul(h ^ bits.getInt32(0), 0x9e3779b1) ^ bits.getInt32(4);
    h = Math.imul(h ^ (h >>> 15), 0x85ebca6b);
  }
  return h;
}

function sameComponents(a: BufferAttribute | InterleavedBufferAttribute, u: number, v: number, size = a.itemSize): boolean {
  for (let c = 0; c < size; c++) if (a.getComponent(u, c) !== a.getComponent(v, c)) return false;
  return true;
}

/** Ids under hashes; `find` compares the source vertices behind them with `same`. */
class HashedSet {
  private readonly buckets = new Map<number, number | number[]>();

  constructor(private readonly same: (a: number, b: number) => boolean) {}

  /** The id whose source vertex (`sources[id]`) equals `sv`, or -1. */
  find(hash: number, sv: number, sources: readonly number[]): number {
    const b = this.buckets.get(hash);
    if (b === undefined) return -1;
    if (typeof b === 'number') return this.same(sources[b]!, sv) ? b : -1;
    for (const id of b) if (this.same(sources[id]!, sv)) return id;
    return -1;
  }

  add(hash: number, id: number): void {
    const b = this.buckets.get(hash);
    if (b === undefined) this.buckets.set(hash, id);
    else if (typeof b === 'number') this.buckets.set(hash, [b, id]);
    else b.push(id);
  }
}
