import { BufferAttribute, BufferGeometry, PlaneGeometry, SphereGeometry } from 'three';
import { describe, expect, it } from 'vitest';
import { simplifyGeometry } from './simplifyGeometry';

const triangles = (g: BufferGeometry) => g.index!.count / 3;

/** The positions (rounded) a geometry's triangles use. */
function used(g: BufferGeometry): Set<string> {
  const p = g.getAttribute('position');
  const out = new Set<string>();
  for (let i = 0; i < g.index!.count; i++) {
    const v = g.index!.getX(i);
    out.add([p.getX(v), p.getY(v), p.getZ(v)].map((x) => x.toFixed(5)).join(','));
  }
  return out;
}

/** The largest distance of any of `g`'s vertices from the unit sphere. */
function offSphere(g: BufferGeometry): number {
  const p = g.getAttribute('position');
  let worst = 0;
  for (let i = 0; i < p.count; i++) worst = Math.max(worst, Math.abs(Math.hypot(p.getX(i), p.getY(i), p.getZ(i)) - 1));
  return worst;
}

describe('simplifyGeometry', () => {
  it('takes a flat grid down to few triangles and keeps its outline where it was', () => {
    const plane = new PlaneGeometry(2, 2, 12, 12);
    const out = simplifyGeometry(plane, { error: 1e-3, drop: ['uv'] })!;
    expect(triangles(out)).toBeLessThan(triangles(plane) / 4);
    const border = [...used(plane)].filter((k) => k.split(',').slice(0, 2).some((x) => Math.abs(Number(x)) === 1));
    for (const k of border) expect(used(out)).toContain(k);
  });

  it('keeps the surface within the error, and does nothing where no collapse fits it', () => {
    const sphere = new SphereGeometry(1, 48, 32);
    const out = simplifyGeometry(sphere, { error: 0.01, drop: ['uv'] })!;
    expect(triangles(out)).toBeLessThan(triangles(sphere) * 0.7);
    expect(offSphere(out)).toBeLessThan(1e-6); // every kept vertex is one of the source's
    expect(simplifyGeometry(new SphereGeometry(1, 8, 6), { error: 1e-4, drop: ['uv'] })).toBeNull();
  });

  it('holds every vertex of a texture seam when the texture coordinates are kept', () => {
    const sphere = new SphereGeometry(1, 32, 16);
    const dropped = simplifyGeometry(sphere, { error: 0.02, drop: ['uv'] })!;
    const kept = simplifyGeometry(sphere, { error: 0.02 })!;
    const seam = [...used(sphere)].filter((k) => {
      const [x, , z] = k.split(',').map(Number) as [number, number, number];
      return Math.abs(z) < 1e-6 && x < 0; // phi = 0 meets phi = 2 pi here
    });
    expect(seam.length).toBeGreaterThan(10);
    for (const k of seam) expect(used(kept)).toContain(k);
    expect(kept.getAttribute('uv')).toBeDefined();
    expect(dropped.getAttribute('uv')).toBeUndefined();
    expect(triangles(kept)).toBeGreaterThanOrEqual(triangles(dropped));
  });

  it('keeps material groups in order and the border between them', () => {
    const plane = new PlaneGeometry(2, 2, 10, 10);
    const half = plane.index!.count / 2;
    plane.addGroup(0, half, 1);
    plane.addGroup(half, half, 0);
    const out = simplifyGeometry(plane, { error: 1e-3, drop: ['uv'] })!;
    expect(out.groups.map((g) => g.materialIndex)).toEqual([1, 0]);
    expect(out.groups[0]!.start).toBe(0);
    expect(out.groups[1]!.start).toBe(out.groups[0]!.count);
    expect(out.groups[0]!.count + out.groups[1]!.count).toBe(out.index!.count);
    // the row where the halves meet stays
    const pos = plane.getAttribute('position');
    const meet = new Set<number>();
    for (let i = half - 3; i < half + 3; i++) meet.add(Number(pos.getY(plane.index!.getX(i)).toFixed(5)));
    const rowY = [...meet].find((y) => [...used(plane)].filter((k) => Number(k.split(',')[1]) === y).length === 11);
    expect(rowY).toBeDefined();
    expect([...used(out)].filter((k) => Number(k.split(',')[1]) === rowY).length).toBe(11);
  });

  it('keeps a step of colour where it is and collapses a plain colour', () => {
    const plane = new PlaneGeometry(2, 2, 12, 12);
    const pos = plane.getAttribute('position');
    const col = new Float32Array(pos.count * 3);
    for (let i = 0; i < pos.count; i++) col.set(pos.getX(i) < 0.01 ? [1, 0, 0] : [0, 0, 1], i * 3);
    plane.setAttribute('color', new BufferAttribute(col, 3));
    const out = simplifyGeometry(plane, { error: 1e-3, drop: ['uv'] })!;
    const c = out.getAttribute('color');
    const p = out.getAttribute('position');
    expect(triangles(out)).toBeLessThan(triangles(plane) / 2);
    // no triangle reaches from the red side past the first blue column
    for (let t = 0; t < out.index!.count; t += 3) {
      const vs = [0, 1, 2].map((k) => out.index!.getX(t + k));
      if (vs.some((v) => c.getX(v) === 1)) for (const v of vs) expect(p.getX(v)).toBeLessThan(0.01 + 2 / 12 + 1e-5);
    }
  });

  it('keeps the texels of a textured surface near where they were', () => {
    // a flat grid whose texture is stretched unevenly across it: flat, all of it but the outline could go
    const g = new PlaneGeometry(2, 2, 16, 16);
    const pos = g.getAttribute('position');
    const uv = g.getAttribute('uv');
    for (let i = 0; i < pos.count; i++) uv.setXY(i, ((pos.getX(i) + 1) / 2) ** 2, ((pos.getY(i) + 1) / 2) ** 2);
    const loose = simplifyGeometry(g, { error: 0.01, drop: ['uv'] })!;
    const textured = simplifyGeometry(g, { error: 0.01 })!;
    expect(triangles(loose)).toBeLessThanOrEqual(64); // all but the outline goes
    expect(triangles(textured)).toBeGreaterThan(2 * triangles(loose));
  });
});
