import {
  BufferAttribute,
  BufferGeometry,
  CatmullRomCurve3,
  Color,
  LatheGeometry,
  PlaneGeometry,
  Shape,
  ShapeGeometry,
  SphereGeometry,
  TubeGeometry,
  Vector2,
  Vector3,
} from 'three';

/** Point lists are written as plain tuples so the tables of the pet read like the drawings they came from. */
export type P2 = readonly [number, number];
export type P3 = readonly [number, number, number];

/**
 * Geometry recipes for the pet's body, accessories and props. Every function
 * here returns a fresh geometry and touches no DOM, so the shapes can be
 * checked in Node; sharing and disposal are the kit's business.
 */
export const shapes = {
  /** A unit sphere whose every vertex is replaced by `fn`; normals are recomputed. */
  shapedSphere(w: number, h: number, fn: (v: Vector3) => Vector3): BufferGeometry {
    const g = new SphereGeometry(1, w, h);
    const pos = g.getAttribute('position') as BufferAttribute;
    const v = new Vector3();
    for (let i = 0; i < pos.count; i++) {
      v.fromBufferAttribute(pos, i);
      const o = fn(v.clone());
      pos.setXYZ(i, o.x, o.y, o.z);
    }
    g.computeVertexNormals();
    return g;
  },

  /** Per-vertex colours running from `bottom` at the lowest y to `top` at the highest. */
  verticalGradient(g: BufferGeometry, bottom: string, top: string): BufferGeometry {
    const pos = g.getAttribute('position') as BufferAttribute;
    let lo = Infinity;
    let hi = -Infinity;
    for (let i = 0; i < pos.count; i++) {
      const y = pos.getY(i);
      lo = Math.min(lo, y);
      hi = Math.max(hi, y);
    }
    const a = new Color(bottom);
    const b = new Color(top);
    const c = new Color();
    const col = new Float32Array(pos.count * 3);
    const span = hi - lo || 1;
    for (let i = 0; i < pos.count; i++) {
      c.copy(a).lerp(b, (pos.getY(i) - lo) / span);
      col.set([c.r, c.g, c.b], i * 3);
    }
    g.setAttribute('color', new BufferAttribute(col, 3));
    return g;
  },

  lathe(profile: readonly P2[], segments: number): BufferGeometry {
    return new LatheGeometry(
      profile.map(([r, y]) => new Vector2(r, y)),
      segments,
    );
  },

  tube(points: readonly P3[], radius: number, radial: number, tubular = 12): BufferGeometry {
    const curve = new CatmullRomCurve3(points.map(([x, y, z]) => new Vector3(x, y, z)));
    return new TubeGeometry(curve, tubular, radius, radial, false);
  },

  heartShape(): Shape {
    const s = new Shape();
    s.moveTo(0, -0.5);
    s.bezierCurveTo(-0.95, 0.1, -0.5, 0.8, 0, 0.32);
    s.bezierCurveTo(0.5, 0.8, 0.95, 0.1, 0, -0.5);
    return s;
  },

  heartPlate(): BufferGeometry {
    return new ShapeGeometry(shapes.heartShape(), 14);
  },

  pawPrint(): BufferGeometry {
    const pads: readonly [number, number, number, number][] = [
      [0, -0.14, 0.3, 0.23],
      [-0.29, 0.17, 0.113, 0.14],
      [0, 0.29, 0.12, 0.15],
      [0.29, 0.17, 0.113, 0.14],
    ];
    const list = pads.map(([x, y, rx, ry]) => {
      const s = new Shape();
      s.absellipse(x, y, rx, ry, 0, Math.PI * 2, false, 0);
      return s;
    });
    return new ShapeGeometry(list, 7);
  },

  /**
   * The head: a sphere pushed out towards a rounded cube. `capOnly` keeps the
   * top 0.92 rad of latitude, which is the dragon hood.
   */
  superellipsoid(w: number, h: number, capOnly = false): BufferGeometry {
    const g = capOnly ? new SphereGeometry(1, w, h, 0, Math.PI * 2, 0, 0.92) : new SphereGeometry(1, w, h);
    const pos = g.getAttribute('position') as BufferAttribute;
    const nor = g.getAttribute('normal') as BufferAttribute;
    const col = new Float32Array(pos.count * 3);
    const e = 2 / 2.45;
    const warp = (c: number) => Math.sign(c) * Math.abs(c) ** e;
    const bend = (c: number) => Math.sign(c) * Math.abs(c) ** 1.45;
    const n = new Vector3();
    for (let i = 0; i < pos.count; i++) {
      const x = warp(pos.getX(i));
      const y = warp(pos.getY(i));
      const z = warp(pos.getZ(i));
      pos.setXYZ(i, x, y, z);
      n.set(bend(x), bend(y), bend(z));
      if (n.lengthSq() === 0) n.set(0, Math.sign(y) || 1, 0);
      n.normalize();
      nor.setXYZ(i, n.x, n.y, n.z);
      const d = Math.max(0, -y) ** 2;
      col.set([1 - 0.16 * d, 1 - 0.23 * d, 1], i * 3);
    }
    g.setAttribute('color', new BufferAttribute(col, 3));
    return g;
  },

  /** The face screen: a plane grid wrapped onto the front of the head; its uvs stay the plane's. */
  faceSurface(w: number, h: number): BufferGeometry {
    const g = new PlaneGeometry(2, 2, w, h);
    const pos = g.getAttribute('position') as BufferAttribute;
    for (let i = 0; i < pos.count; i++) {
      const x = pos.getX(i);
      const y = pos.getY(i);
      const s = Math.sin(1.05 * x) * (1 - 0.1 * y * y);
      const u = 0.67 * y - 0.045;
      const f = Math.max(0, 1 - Math.abs(s) ** 2.45 - Math.abs(u) ** 2.45) ** (1 / 2.45);
      pos.setXYZ(i, s, u, f);
    }
    g.computeVertexNormals();
    return g;
  },

  /**
   * The striped tail: a tube that thickens towards its end and closes in a
   * rounded tip, with two accent stripes painted into its vertex colours.
   */
  tail(radial: number, body: string, accent: string): BufferGeometry {
    const pts: P3[] = [
      [0, 0, 0],
      [-0.2, -0.086, -0.18],
      [-0.52, -0.14, -0.25],
      [-0.82, -0.085, -0.24],
      [-1.01, 0.09, -0.13],
      [-1.014, 0.303, -0.105],
      [-0.852, 0.405, -0.083],
    ];
    const rings = 32;
    const curve = new CatmullRomCurve3(pts.map(([x, y, z]) => new Vector3(x, y, z)));
    const g = new TubeGeometry(curve, rings, 1, radial, false);
    const pos = g.getAttribute('position') as BufferAttribute;
    const nor = g.getAttribute('normal') as BufferAttribute;
    const col = new Float32Array(pos.count * 3);
    const cb = new Color(body);
    const ca = new Color(accent);
    const end = curve.getTangentAt(1);
    const p = new Vector3();
    const v = new Vector3();
    const n = new Vector3();
    for (let i = 0; i <= rings; i++) {
      const e = Math.max(0, (i - 29) / 3);
      const r = (0.09 + (0.038 * i) / rings) * Math.sqrt(Math.max(0, 1 - e * e));
      curve.getPointAt(i / rings, p);
      const c = i <= 13 || (i >= 21 && i <= 24) ? cb : ca;
      for (let j = 0; j <= radial; j++) {
        const k = i * (radial + 1) + j;
        v.fromBufferAttribute(pos, k).sub(p).multiplyScalar(r).add(p);
        pos.setXYZ(k, v.x, v.y, v.z);
        if (e > 0) {
          n.fromBufferAttribute(nor, k).lerp(end, e).normalize();
          nor.setXYZ(k, n.x, n.y, n.z);
        }
        col.set([c.r, c.g, c.b], k * 3);
      }
    }
    g.setAttribute('color', new BufferAttribute(col, 3));
    return g;
  },
};
