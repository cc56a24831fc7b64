// Coarser stand-ins for geometries drawn small, for the software tier.
// DOM-free, so it is tested in Node.
import { Vector3, type BufferAttribute, type BufferGeometry, type InterleavedBufferAttribute, type Matrix4, type Mesh } from 'three';
import { simplifyGeometry } from './simplifyGeometry';

/** A simplified copy of a geometry and how far (geometry units) its surface may lie from the full one. */
export interface DetailLevel {
  geometry: BufferGeometry;
  error: number;
}

interface Levels {
  /** Coarsest first. */
  levels: DetailLevel[];
  /** The source's position attribute and its version when the levels were made: a reshaped source outdates them. */
  position: BufferAttribute | InterleavedBufferAttribute;
  version: number;
}

const registry = new WeakMap<BufferGeometry, Levels>();
// Sources simplified once already, whether or not a level came of it.
const tried = new WeakSet<BufferGeometry>();

/**
 * How far (pixels) a level's surface may lie from the full one where it is
 * drawn; the rasteriser draws the coarsest level within it.
 */
export const DETAIL_PIXELS = 1.25;
// A level in use is kept until it is this much past the bound, and a coarser
// one taken only this much inside it, so that a part breathing at the
// boundary does not switch level every frame.
const KEEP = 1.2;
const TAKE = 0.9;

/** The error (geometry units) of a level meant for parts drawn at up to `pixelsPerUnit`, with room for a part that breathes. */
export function detailError(pixelsPerUnit: number): number {
  return (DETAIL_PIXELS * TAKE * 0.9) / pixelsPerUnit;
}

const centre = new Vector3();

/**
 * How many buffer pixels one unit of `mesh`'s geometry spans at its centre,
 * seen through `viewProj` (projection times view) on a buffer `height`
 * pixels high, whose projection scales y by `projY`; 0 behind the eye.
 */
export function pixelsPerUnit(mesh: Mesh, viewProj: Matrix4, projY: number, height: number): number {
  const g = mesh.geometry;
  if (g.boundingSphere === null) g.computeBoundingSphere();
  const e = viewProj.elements;
  centre.copy(g.boundingSphere!.center).applyMatrix4(mesh.matrixWorld);
  const w = e[3]! * centre.x + e[7]! * centre.y + e[11]! * centre.z + e[15]!;
  return w > 0 ? ((height / 2) * Math.abs(projY) * mesh.matrixWorld.getMaxScaleOnAxis()) / w : 0;
}

/**
 * Makes and registers simplified levels of `source` for the software tier,
 * one for each `errors` entry (geometry units) that removes triangles; the
 * levels are freed with the source. Returns the geometries made, for their
 * owner to keep account of.
 */
export function addDetailLevels(source: BufferGeometry, errors: readonly number[], drop: readonly string[] = []): BufferGeometry[] {
  const position = source.getAttribute('position');
  if (!position || tried.has(source)) return [];
  tried.add(source);
  const made: DetailLevel[] = [];
  let fewest = triangles(source);
  for (const error of [...errors].sort((a, b) => a - b)) {
    const geometry = simplifyGeometry(source, { error, drop });
    if (!geometry) continue;
    const n = triangles(geometry);
    if (n >= fewest) {
      geometry.dispose();
      continue;
    }
    fewest = n;
    made.push({ geometry, error });
  }
  if (made.length === 0) return [];
  made.reverse();
  registry.set(source, { levels: made, position, version: versionOf(position) });
  source.addEventListener('dispose', () => {
    for (const l of made) l.geometry.dispose();
    registry.delete(source);
  });
  return made.map((l) => l.geometry);
}

/**
 * The geometry to draw for `source` where one of its units spans
 * `pixelsPerUnit` pixels: the coarsest level within `DETAIL_PIXELS`, else the
 * source itself. `current` is what was drawn last, kept while it stays near
 * the bound.
 */
export function detailFor(source: BufferGeometry, pixelsPerUnit: number, current: BufferGeometry | null = null): BufferGeometry {
  const entry = registry.get(source);
  if (!entry || source.getAttribute('position') !== entry.position || versionOf(entry.position) !== entry.version) return source;
  if (source.drawRange.start !== 0 || source.drawRange.count !== Infinity) return source;
  for (const level of entry.levels) {
    const drift = level.error * pixelsPerUnit;
    if (drift <= DETAIL_PIXELS * TAKE || (level.geometry === current && drift <= DETAIL_PIXELS * KEEP)) return level.geometry;
  }
  return source;
}

/** Whether `source` has simplified levels registered. */
export function hasDetailLevels(source: BufferGeometry): boolean {
  return registry.has(source);
}

/** Whether `addDetailLevels` has already been given `source` (levels or not). */
export function detailTried(source: BufferGeometry): boolean {
  return tried.has(source);
}

function triangles(g: BufferGeometry): number {
  return Math.floor((g.index ? g.index.count : g.getAttribute('position').count) / 3);
}

function versionOf(a: BufferAttribute | InterleavedBufferAttribute): number {
  return 'isInterleavedBufferAttribute' in a ? a.data.version : a.version;
}
