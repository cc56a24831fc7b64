import {
  BoxGeometry,
  BufferAttribute,
  BufferGeometry,
  CircleGeometry,
  Color,
  DoubleSide,
  Group,
  Material,
  MeshStandardMaterial,
  Object3D,
  Shape,
  ShapeGeometry,
  SphereGeometry,
  TorusGeometry,
} from 'three';
import { RoundedBoxGeometry } from 'three/examples/jsm/geometries/RoundedBoxGeometry.js';
import { colorMix } from '../rig/colorMix';
import { extrudedHeart } from './extrudedHeart';
import { buildJar, type JarModel } from './jar';
import { Prop } from './prop';
import { heartPlate } from '../rig/body';
import { place, type Placement, type RigKit } from '../rig/kit';
import { shapes, type P3 } from '../rig/shapes';

export type PropJoint = 'rig' | 'torso' | 'root' | 'grip';

interface PropEntry {
  joint: PropJoint;
  place: (kit: RigKit) => Placement;
  build: (kit: RigKit, prop: Prop, opts: PropBuildOptions) => void;
}

/** What a page may hand the props: the memory jar's own piece model. */
export interface PropBuildOptions {
  jarModel?: () => JarModel;
}

const TAU = Math.PI * 2;
const FLAT: P3 = [Math.PI / 2, 0, 0];

function group(p: Placement, ...children: Object3D[]): Group {
  const g = place(new Group(), p);
  if (children.length) g.add(...children);
  return g;
}

function box(kit: RigKit, w: number, h: number, d: number): BufferGeometry {
  return kit.geo(`box|${w}|${h}|${d}`, () => new BoxGeometry(w, h, d));
}

function rbox(kit: RigKit, w: number, h: number, d: number, r: number): BufferGeometry {
  const seg = kit.lod(2, 1);
  return kit.geo(`rbox|${w}|${h}|${d}|${r}`, () => new RoundedBoxGeometry(w, h, d, seg, r));
}

function torus(kit: RigKit, r: number, tube: number, radial: number, tubular: number): BufferGeometry {
  return kit.geo(`torus|${r}|${tube}|${radial}|${tubular}|${TAU}`, () => new TorusGeometry(r, tube, radial, tubular));
}

function tube(kit: RigKit, key: string, points: readonly P3[], radius: number, radial = kit.lod(9, 6), tubular = 12): BufferGeometry {
  return kit.geo(`tube|${key}`, () => shapes.tube(points, radius, radial, tubular));
}

/** The cup body shared by the drink props. */
function cup(kit: RigKit, prop: Prop, colour: string, drink: string, straw: boolean): void {
  const mat = kit.std(colour);
  prop.add(
    kit.mesh(
      kit.geo('cup', () =>
        shapes.lathe(
          [
            [0, -0.15],
            [0.106, -0.15],
            [0.136, -0.13],
            [0.15, -0.074],
            [0.164, 0.143],
            [0.15, 0.143],
            [0.146, 0.074],
            [0, 0.074],
          ],
          kit.lod(24, 16),
        ),
      ),
      mat,
    ),
    kit.mesh(torus(kit, 0.163, 0.016, 6, 22), kit.white, { at: [0, 0.142, 0], rot: FLAT }),
    kit.mesh(torus(kit, 0.084, 0.026, 7, 18), mat, { at: [0.176, 0.02, 0] }),
    kit.mesh(kit.geo('drink', () => new CircleGeometry(0.152, 24)), kit.std(drink), { at: [0, 0.123, 0], rot: [-Math.PI / 2, 0, 0] }),
    kit.mesh(heartPlate(kit), kit.white, { at: [0, 0, 0.163], scale: 0.131 }),
  );
  if (straw) {
    prop.add(
      kit.mesh(
        tube(kit, 'straw', [
          [-0.038, 0.11, 0],
          [-0.108, 0.354, -0.024],
          [-0.157, 0.41, -0.048],
          [-0.338, 0.42, -0.155],
        ], 0.024),
        kit.pink,
      ),
    );
    for (const t of [0.25, 0.55]) {
      prop.add(kit.ellipsoid(kit.white, [0.0265, 0.019, 0.0265], { at: [-0.038 - 0.07 * t, 0.11 + 0.244 * t, -0.024 * t], rot: [0, 0, 0.28] }));
    }
  }
}

function petals(kit: RigKit, g: Group, n: number, dist: number, radii: P3, mat: Material, z = 0): void {
  for (let k = 0; k < n; k++) {
    const a = (k * TAU) / n + Math.PI / 2;
    g.add(kit.ellipsoid(mat, radii, { at: [dist * Math.cos(a), dist * Math.sin(a), z] }));
  }
}

/** The canopy of the umbrella: a scalloped dome painted in eight panels. */
function canopy(k: number): BufferGeometry {
  const src = new SphereGeometry(1, 48, 9, 0, TAU, 0, 1.44).toNonIndexed();
  const pos = src.getAttribute('position') as BufferAttribute;
  const out = new Float32Array(pos.count * 3);
  const col = new Float32Array(pos.count * 3);
  const colours = ['#ff86ae', '#ffc2c6', '#ad9cf9', '#fff0da'].map((c) => new Color(c));
  for (let i = 0; i < pos.count; i++) {
    const x = pos.getX(i);
    const y = pos.getY(i);
    const z = pos.getZ(i);
    const scallop = 0.171 * (1 - y) ** 4 * Math.abs(Math.sin(4 * Math.atan2(z, x)));
    out.set([k * x, 0.63 * (y - 1) - scallop, k * z], i * 3);
  }
  for (let t = 0; t < pos.count; t += 3) {
    const cx = pos.getX(t) + pos.getX(t + 1) + pos.getX(t + 2);
    const cz = pos.getZ(t) + pos.getZ(t + 1) + pos.getZ(t + 2);
    const a = (Math.atan2(cz, cx) + TAU) % TAU;
    const c = colours[Math.floor(a / (Math.PI / 4)) % 4]!;
    for (let j = 0; j < 3; j++) col.set([c.r, c.g, c.b], (t + j) * 3);
  }
  src.dispose();
  const g = new BufferGeometry();
  g.setAttribute('position', new BufferAttribute(out, 3));
  g.setAttribute('color', new BufferAttribute(col, 3));
  g.computeVertexNormals();
  return g;
}

export const propTable: Record<string, PropEntry> = {
  jar: {
    joint: 'rig',
    place: () => ({ at: [0, 0.663, 0.824] }),
    build: (kit, prop, opts) => buildJar(kit, prop, opts.jarModel?.()),
  },
  letter: {
    joint: 'grip',
    place: () => ({ at: [0.012, 0.129, 0.202], rot: [0, 0, 0.086] }),
    build: (kit, prop) => {
      const flap = kit.geo('flap', () => {
        const s = new Shape();
        s.moveTo(-0.283, 0.19);
        s.lineTo(0.283, 0.19);
        s.lineTo(0.051, -0.013);
        s.quadraticCurveTo(0, -0.054, -0.051, -0.013);
        s.closePath();
        return new ShapeGeometry(s, 8);
      });
      const line = kit.std('#e68daf');
      prop.add(
        kit.mesh(rbox(kit, 0.61, 0.406, 0.065, 0.028), kit.std('#fff0dd')),
        kit.mesh(flap, line, { at: [0, -0.022, 0.034] }),
        kit.mesh(flap, kit.white, { at: [0, -0.001, 0.037] }),
        kit.mesh(heartPlate(kit), kit.basic('#fa517f'), { at: [0, -0.024, 0.04], scale: 0.188 }),
        kit.mesh(box(kit, 0.101, 0.118, 0.016), kit.pink, { at: [-0.218, 0.103, -0.032] }),
        kit.mesh(box(kit, 0.24, 0.021, 0.011), line, { at: [0.028, 0.018, -0.033] }),
        kit.mesh(box(kit, 0.24, 0.021, 0.011), line, { at: [0.028, -0.054, -0.033] }),
      );
    },
  },
  heart: {
    joint: 'torso',
    place: () => ({ at: [0, 0, 0.674] }),
    build: (kit, prop) => {
      prop.add(
        kit.mesh(
          extrudedHeart(kit, 'prop', 0.2, 0.16, 0.12, kit.lod(5, 3), kit.lod(16, 9)),
          kit.std('#ff79a5', 0.34, { emissive: '#ff3f8d', emissiveIntensity: 0.52 }),
          { scale: 0.44 },
        ),
        kit.ellipsoid(kit.white, [0.052, 0.03, 0.009], { at: [-0.119, 0.137, 0.114], rot: [0, 0, 0.31] }),
        kit.glow('#ff9ec4', { at: [0, 0, -0.05], scale: 1.5 }, 0.46),
      );
    },
  },
  atlas: {
    joint: 'torso',
    place: () => ({ at: [0, 0.036, 0.824], rot: [0.3, 0, 0] }),
    build: (kit, prop) => {
      const cover = kit.std('#7153b2', 0.82);
      const paper = kit.std('#fff1cf');
      for (const side of [-1, 1]) {
        const half = group({ rot: [0, side * 0.42, 0] });
        half.add(
          kit.mesh(box(kit, 0.446, 0.506, 0.055), cover, { at: [side * 0.219, 0, 0] }),
          kit.mesh(box(kit, 0.413, 0.466, 0.066), paper, { at: [side * 0.212, 0, -0.052] }),
        );
        if (side > 0) {
          half.add(kit.mesh(heartPlate(kit), kit.gold, { at: [0.205, 0.027, 0.032], scale: 0.166 }));
          for (const [x, y] of [
            [0.103, 0.124],
            [0.318, 0.1],
            [0.27, -0.09],
            [0.122, -0.141],
          ] as const) {
            half.add(kit.ball(kit.white, 0.018, { at: [x, y, 0.032] }));
          }
        } else {
          half.add(kit.mesh(box(kit, 0.052, 0.55, 0.014), kit.pink, { at: [-0.135, -0.015, 0.031] }));
        }
        prop.add(half);
      }
      prop.add(kit.mesh(box(kit, 0.087, 0.516, 0.097), cover));
      const page = group({ at: [0, 0, -0.088] }, kit.mesh(box(kit, 0.404, 0.452, 0.009), kit.white, { at: [0.202, 0, 0] }));
      page.visible = false;
      prop.add(page);
      prop.page = page;
    },
  },
  sprout: {
    joint: 'root',
    place: () => ({ at: [0.94, 0.065, 0.31] }),
    build: (kit, prop) => {
      prop.add(
        kit.mesh(
          kit.geo('pot', () =>
            shapes.lathe(
              [
                [0, 0],
                [0.144, 0],
                [0.185, 0.23],
                [0.21, 0.235],
                [0.208, 0.283],
                [0.18, 0.29],
                [0, 0.25],
              ],
              kit.lod(24, 16),
            ),
          ),
          kit.std('#fa8e75'),
        ),
        kit.ellipsoid(kit.std('#75404b'), [0.184, 0.03, 0.184], { at: [0, 0.271, 0] }),
        kit.mesh(heartPlate(kit), kit.white, { at: [0, 0.135, 0.176], scale: 0.091 }),
      );
      const bloom = group({ at: [0, 0.249, 0] });
      bloom.add(
        kit.mesh(
          tube(kit, 'bloomStem', [
            [0, 0, 0],
            [0.033, 0.138, 0],
            [-0.03, 0.265, 0],
            [0.02, 0.401, 0],
          ], 0.021),
          kit.leafB,
        ),
      );
      for (const s of [-1, 1]) {
        bloom.add(kit.ellipsoid(kit.leafA, [0.138, 0.064, 0.058], { at: [s * 0.102, 0.201 + s * 0.062, 0], rot: [0, 0, s * 0.58] }));
      }
      for (let k = 0; k < 6; k++) {
        const c = (k * Math.PI) / 3;
        bloom.add(kit.ellipsoid(kit.pink, [0.082, 0.065, 0.052], { at: [0.02 + 0.086 * Math.cos(c), 0.411 + 0.086 * Math.sin(c), 0], rot: [0, 0, c] }));
      }
      bloom.add(kit.ball(kit.gold, 0.074, { at: [0.02, 0.411, 0.045] }));
      prop.add(bloom);
      prop.bloom = bloom;
    },
  },
  duet: {
    joint: 'root',
    place: (kit) => ({ at: [0, 3.54 + Math.max(0, kit.look.head - 1), 0.18] }),
    build: (kit, prop) => {
      const geo = extrudedHeart(kit, 'duet', 0.14, 0.14, 0.1, 3, 9);
      const hearts = (['#65ead7', '#ff78a7'] as const).map((c, n) => {
        const g = group({ at: [n ? 0.2 : -0.2, 0, n ? 0.11 : 0] });
        g.add(
          kit.mesh(geo, kit.std(c, kit.roughness, { emissive: c, emissiveIntensity: 0.33 })),
          kit.ellipsoid(kit.white, [0.111, 0.061, 0.03], { at: [-0.26, 0.3, 0.209], rot: [0, 0, 0.4] }),
          kit.glow(c, { at: [0, 0, -0.11], scale: 2.56 }, 0.42),
        );
        prop.add(g);
        return g;
      });
      prop.pulse = (t, reduced) => {
        const i = reduced ? 0 : Math.sin(4.5 * t);
        hearts.forEach((g, n) => {
          const L = 2 * n - 1;
          g.scale.setScalar(0.332 + 0.068 * Math.max(0, i) ** 2);
          g.position.x = L * (0.21 - 0.045 * i);
          g.position.y = L * (0.044 + (reduced ? 0 : 0.038 * Math.cos(2.25 * t)));
          g.rotation.z = L * (0.21 - 0.064 * i);
        });
      };
      prop.pulse(0, true);
    },
  },
  laptop: {
    joint: 'rig',
    place: () => ({ at: [0, 0.104, 0.774] }),
    build: (kit, prop) => {
      const shell = kit.std(colorMix(kit.colors.accent, '#b6a7db', 0.56), 0.3);
      prop.add(kit.mesh(rbox(kit, 0.875, 0.066, 0.472, 0.028), shell));
      for (const z of [0.125, 0.052, -0.021]) prop.add(kit.mesh(box(kit, 0.73, 0.025, 0.043), kit.patch, { at: [0, 0.032, z] }));
      prop.add(kit.mesh(box(kit, 0.247, 0.019, 0.103), kit.pale, { at: [0, 0.032, -0.135] }));
      // The lid hinges on the far edge from the pet: its screen faces the pet, its heart the camera.
      const lid = group({ at: [0, 0.043, 0.214] });
      lid.add(
        kit.mesh(rbox(kit, 0.875, 0.506, 0.064, 0.028), shell, { at: [0, 0.253, 0] }),
        kit.mesh(box(kit, 0.781, 0.42, 0.026), kit.basic('#443d68'), { at: [0, 0.26, -0.028] }),
      );
      [0.7, 1, 0.84, 0.52].forEach((w, k) => {
        lid.add(kit.mesh(box(kit, 0.46, 0.027, 0.012), k % 2 ? kit.pale : kit.pink, { at: [0.29 - 0.23 * w, 0.38 - 0.074 * k, -0.046], scale: [w, 1, 1] }));
      });
      lid.add(kit.mesh(heartPlate(kit), kit.white, { at: [0, 0.258, 0.034], scale: 0.192 }));
      lid.rotation.x = 0.3;
      prop.add(lid);
      prop.lid = lid;
    },
  },
  cushion: {
    joint: 'root',
    place: () => ({ at: [0, 0.094, -0.3] }),
    build: (kit, prop) => {
      prop.add(
        kit.ellipsoid(kit.std(colorMix(kit.colors.accent, '#ffd3e2', 0.39), 0.99), [1.427, 0.136, 1.12]),
        kit.ellipsoid(kit.pale, [1.327, 0.105, 1.04], { at: [0, 0.057, 0] }),
        kit.mesh(torus(kit, 1.401, 0.026, 7, 48), kit.white, { at: [0, -0.018, 0], rot: FLAT, scale: [1, 0.78, 1] }),
      );
    },
  },
  butterfly: {
    joint: 'root',
    place: () => ({ at: [0.68, 2.62, 0.9] }),
    build: (kit, prop) => {
      prop.add(kit.ellipsoid(kit.patch, [0.032, 0.115, 0.032]), kit.ball(kit.patch, 0.042, { at: [0, 0.105, 0] }));
      const upper = kit.geo('wingUpper', () =>
        shapes.verticalGradient(shapes.shapedSphere(14, 10, (v) => v.set(v.x * (0.126 + 0.051 * v.y), 0.162 * v.y, 0.022 * v.z)), '#ff9271', '#ffe272'),
      );
      const lower = kit.geo('wingLower', () =>
        shapes.verticalGradient(shapes.shapedSphere(14, 8, (v) => v.set(0.1 * v.x, 0.089 * v.y, 0.022 * v.z)), '#ffa4b7', '#ff8e58'),
      );
      const feeler = tube(kit, 'feeler', [
        [0, 0.12, 0],
        [0.028, 0.168, 0],
        [0.071, 0.184, 0],
      ], 0.008, 5);
      const wings = [-1, 1].map((side) => {
        const w = group({ scale: [side, 1, 1] });
        w.add(
          kit.mesh(upper, kit.tinted, { at: [0.113, 0.088, 0], rot: [0, 0, -0.51] }),
          kit.mesh(lower, kit.tinted, { at: [0.097, -0.084, 0] }),
          kit.ball(kit.white, 0.038, { at: [0.172, 0.14, 0.019] }),
          kit.ball(kit.white, 0.021, { at: [0.133, -0.096, 0.018] }),
          kit.mesh(feeler, kit.patch),
        );
        prop.add(w);
        return w;
      }) as [Group, Group];
      prop.add(kit.glow('#ffb364', { at: [0, 0, -0.06], scale: 0.89 }, 0.39));
      prop.wings = wings;
      prop.to.copy(prop.position);
    },
  },
  cup: {
    joint: 'grip',
    place: () => ({ at: [0, 0.14, 0.113] }),
    build: (kit, prop) => cup(kit, prop, '#63cbe9', '#b5ebff', true),
  },
  coffee: {
    joint: 'grip',
    place: () => ({ at: [0, 0.14, 0.113] }),
    build: (kit, prop) => {
      cup(kit, prop, '#ffc77e', '#914c34', false);
      prop.add(
        kit.ellipsoid(kit.white, [0.128, 0.048, 0.126], { at: [0, 0.144, 0] }),
        kit.ellipsoid(kit.white, [0.074, 0.057, 0.08], { at: [-0.017, 0.182, 0] }),
        kit.ball(kit.pink, 0.047, { at: [0.044, 0.226, 0.027] }),
      );
    },
  },
  flower: {
    joint: 'grip',
    place: () => ({ at: [0, 0, 0.135] }),
    build: (kit, prop) => {
      prop.add(
        kit.mesh(
          tube(kit, 'flowerStem', [
            [0, -0.21, 0],
            [0, 0.1, 0],
            [0.063, 0.42, 0],
          ], 0.028),
          kit.leafA,
        ),
        kit.ellipsoid(kit.leafB, [0.132, 0.049, 0.051], { at: [-0.064, 0.16, 0], rot: [0, 0, -0.58] }),
        kit.ellipsoid(kit.leafA, [0.125, 0.056, 0.055], { at: [0.128, 0.106, 0], rot: [0, 0, 0.51] }),
      );
      const headGroup = group({ at: [0.062, 0.4, 0] });
      petals(kit, headGroup, 5, 0.136, [0.117, 0.119, 0.068], kit.pink);
      headGroup.add(kit.ellipsoid(kit.gold, [0.102, 0.102, 0.061], { at: [0, 0, 0.05] }));
      prop.add(headGroup);
    },
  },
  chocolate: {
    joint: 'grip',
    place: () => ({ at: [0, 0.178, 0.19] }),
    build: (kit, prop) => {
      const choc = kit.std('#975542');
      prop.add(kit.mesh(box(kit, 0.344, 0.53, 0.067), choc));
      for (const x of [-0.078, 0.078]) for (const y of [0.064, 0.19]) prop.add(kit.mesh(box(kit, 0.142, 0.112, 0.095), choc, { at: [x, y, 0.019] }));
      prop.add(
        kit.mesh(box(kit, 0.362, 0.323, 0.125), kit.pink, { at: [0, -0.108, 0] }),
        kit.mesh(box(kit, 0.369, 0.048, 0.14), kit.gold, { at: [0, 0.048, 0] }),
        kit.mesh(heartPlate(kit), kit.white, { at: [0, -0.114, 0.065], scale: 0.153 }),
      );
    },
  },
  cake: {
    joint: 'grip',
    place: () => ({ at: [0, 0.15, 0.043] }),
    build: (kit, prop) => {
      const sponge = kit.std('#ffcf87');
      prop.add(
        kit.ellipsoid(kit.white, [0.333, 0.039, 0.277], { at: [0, 0.012, 0] }),
        kit.mesh(box(kit, 0.447, 0.088, 0.342), sponge, { at: [0, 0.083, 0] }),
        kit.mesh(box(kit, 0.447, 0.088, 0.342), sponge, { at: [0, 0.2, 0] }),
        kit.mesh(box(kit, 0.449, 0.051, 0.347), kit.pink, { at: [0, 0.144, 0] }),
        kit.mesh(box(kit, 0.472, 0.083, 0.36), kit.white, { at: [0, 0.26, 0] }),
        kit.ellipsoid(kit.white, [0.125, 0.073, 0.109], { at: [-0.054, 0.317, 0] }),
        kit.ellipsoid(kit.std('#ed4c69'), [0.087, 0.107, 0.089], { at: [0.061, 0.382, 0.031], rot: [0, 0, -0.33] }),
        kit.ellipsoid(kit.leafA, [0.074, 0.028, 0.052], { at: [0.056, 0.467, 0.024], rot: [0, 0, -0.31] }),
      );
    },
  },
  umbrella: {
    joint: 'rig',
    place: () => ({}),
    build: (kit, prop) => {
      const head = kit.look.head;
      const b = 3.61 + 1.9 * (head - 1) + (kit.look.ears === 'bunny' ? 0.194 : 0);
      const k = 1.49 + 0.85 * (head - 1);
      prop.add(
        kit.mesh(
          tube(kit, `shaft|${b}|${k}`, [
            [0.96, 0.61, 0.693],
            [1.04, 0.82, 0.66],
            [0.81 * k, 1.66, 0.51],
            [0.71 * k, b - 0.503, 0.2],
            [0.61, b - 0.21, 0.075],
            [0, b, 0],
          ], 0.025, kit.lod(9, 6), 26),
          kit.patch,
        ),
        kit.mesh(
          tube(kit, 'hook', [
            [0.99, 0.69, 0.68],
            [0.945, 0.56, 0.7],
            [0.851, 0.488, 0.69],
            [0.774, 0.527, 0.68],
          ], 0.048),
          kit.pink,
        ),
        kit.mesh(
          kit.geo(`canopy|${k}`, () => canopy(k)),
          kit.mat('canopy', () => new MeshStandardMaterial({ color: '#ffffff', roughness: kit.roughness, metalness: 0, vertexColors: true, side: DoubleSide })),
          { at: [0, b, 0] },
        ),
        kit.ball(kit.gold, 0.086, { at: [0, b + 0.026, 0] }),
      );
    },
  },
  ball: {
    joint: 'root',
    place: () => ({ at: [0.9, 0.18, 0.36] }),
    build: (kit, prop) => {
      prop.add(kit.ball(kit.std('#ffd467', 0.38), 0.178));
      for (const s of [-1, 1]) {
        const ring = kit.mesh(torus(kit, 0.175, 0.017, 6, 22), kit.pink);
        ring.rotation.order = 'ZXY';
        ring.rotation.set(0, Math.PI / 2, s * 0.8);
        prop.add(ring);
      }
      prop.add(kit.mesh(heartPlate(kit), kit.white, { at: [0, 0, 0.182], scale: 0.119 }));
    },
  },
};

/** Every prop name the rig can show. */
export const PROP_NAMES: readonly string[] = Object.keys(propTable);
