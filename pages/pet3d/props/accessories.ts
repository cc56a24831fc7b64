import { BoxGeometry, CircleGeometry, ConeGeometry, CylinderGeometry, Group, Material, TorusGeometry, Vector3 } from 'three';
import { RoundedBoxGeometry } from 'three/examples/jsm/geometries/RoundedBoxGeometry.js';
import { colorMix } from '../rig/colorMix';
import { heartPlate, type RigBody } from '../rig/body';
import { place, type Placement, type RigKit } from '../rig/kit';
import { shapes } from '../rig/shapes';

const TAU = Math.PI * 2;

/** Two soft loops and a knot, shared by the bow and the bow tie. */
export function bowShape(kit: RigKit, colour: Material, crease: Material): Group {
  const g = new Group();
  const loop = kit.geo('bowLoop', () =>
    shapes.shapedSphere(18, 12, (v) => v.set(0.174 * v.x, v.y * (0.122 + 0.046 * v.x), 0.083 * v.z + 0.016 * v.x)),
  );
  for (const side of [-1, 1]) {
    const sub = place(new Group(), { at: [side * 0.154, 0.01, 0], rot: [0, 0, side * 0.12], scale: [side, 1, 1] });
    sub.add(kit.mesh(loop, colour), kit.ellipsoid(crease, [0.066, 0.019, 0.012], { at: [-0.032, -0.005, 0.073], rot: [0, 0, -0.17] }));
    g.add(sub);
  }
  g.add(kit.ellipsoid(colour, [0.087, 0.098, 0.088], { at: [0, 0, 0.036] }));
  return g;
}

type Builder = (kit: RigKit) => Group;

function torus(kit: RigKit, r: number, tube: number, radial: number, tubular: number, arc = TAU) {
  return kit.geo(`torus|${r}|${tube}|${radial}|${tubular}|${arc}`, () => new TorusGeometry(r, tube, radial, tubular, arc));
}

function group(p: Placement, ...children: import('three').Object3D[]): Group {
  const g = place(new Group(), p);
  if (children.length) g.add(...children);
  return g;
}

const FLAT: [number, number, number] = [Math.PI / 2, 0, 0];

/** Accessory builders and the joint each one sits on. */
const accessoryTable: Record<string, { joint: 'head' | 'torso'; build: Builder }> = {
  bow: {
    joint: 'head',
    build: (kit) => {
      const g = group({ at: [0.539, 1.39, 0.552], rot: [-0.88, 0.36, -0.32] });
      g.add(
        bowShape(kit, kit.pink, kit.std('#d44c79')),
        kit.ellipsoid(kit.pink, [0.222, 0.073, 0.07], { at: [0, 0, -0.068] }),
        kit.mesh(heartPlate(kit), kit.white, { at: [0, 0, 0.125], scale: 0.095 }),
      );
      return g;
    },
  },
  bowtie: {
    joint: 'torso',
    build: (kit) =>
      group(
        { at: [0, 0.259, 0.416 * kit.look.belly], rot: [-0.25, 0, 0], scale: 0.66 },
        bowShape(kit, kit.std(colorMix(kit.colors.accent, '#2c3c96', 0.55)), kit.patch),
      ),
  },
  flower: {
    joint: 'head',
    build: (kit) => {
      const g = group({ at: [-0.46, 1.407, 0.537], rot: [-0.48, -0.3, 0.2] });
      for (let k = 0; k < 5; k++) {
        const a = (k * TAU) / 5 + Math.PI / 2;
        g.add(kit.ellipsoid(kit.pink, [0.105, 0.105, 0.063], { at: [0.126 * Math.cos(a), 0.126 * Math.sin(a), 0.04] }));
      }
      g.add(kit.ellipsoid(kit.gold, [0.082, 0.082, 0.05], { at: [0, 0, 0.106] }));
      return g;
    },
  },
  party: {
    joint: 'head',
    build: (kit) => {
      const g = group({ at: [-0.285, 1.493, 0.347], rot: [0.27, 0, 0.32] });
      g.add(kit.mesh(kit.geo('partyCone', () => new ConeGeometry(0.244, 0.54, 24)), kit.pink, { at: [0, 0.27, 0] }));
      for (const y of [0.04, 0.2, 0.354]) {
        g.add(kit.mesh(torus(kit, 0.247 - 0.45 * y, y === 0.04 ? 0.038 : 0.021, 7, 24), kit.white, { at: [0, y, 0], rot: FLAT }));
      }
      g.add(kit.ball(kit.gold, 0.072, { at: [0, 0.541, 0] }));
      return g;
    },
  },
  crown: {
    joint: 'head',
    build: (kit) => {
      const g = group({ at: [-0.224, 1.507, 0.332], rot: [0.3, 0, 0.24] });
      g.add(
        kit.mesh(kit.geo('crownBand', () => new CylinderGeometry(0.238, 0.213, 0.153, 24)), kit.gold, { at: [0, 0.066, 0] }),
        kit.mesh(torus(kit, 0.219, 0.026, 7, 24), kit.gold, { at: [0, 0.019, 0], rot: FLAT }),
      );
      const cone = kit.geo('crownCone', () => new ConeGeometry(0.097, 0.18, 10));
      for (let k = 0; k < 5; k++) {
        const b = (k * TAU) / 5;
        const x = 0.185 * Math.sin(b);
        const z = 0.185 * Math.cos(b);
        g.add(kit.mesh(cone, kit.gold, { at: [x, 0.211, z] }), kit.ball(kit.gold, 0.036, { at: [x, 0.308, z] }));
      }
      g.add(kit.ellipsoid(kit.pink, [0.046, 0.052, 0.023], { at: [0, 0.094, 0.232] }));
      return g;
    },
  },
  halo: {
    joint: 'head',
    build: (kit) => group({ at: [0, 2.07, 0] }, kit.mesh(torus(kit, 0.3, 0.04, 10, 32), kit.gold, { rot: [Math.PI / 2 - 0.2, 0, 0] })),
  },
  nightcap: {
    joint: 'head',
    build: (kit) => {
      const g = group({ at: [-0.37, 1.498, 0.28], rot: [0.25, 0, 0.32] });
      const cap = kit.geo('nightcap', () => {
        const geo = shapes.lathe(
          [
            [0.31, 0],
            [0.315, 0.087],
            [0.264, 0.19],
            [0.178, 0.283],
            [0.092, 0.347],
            [0, 0.37],
          ],
          kit.lod(24, 16),
        );
        const pos = geo.getAttribute('position');
        const p = new Vector3();
        for (let i = 0; i < pos.count; i++) {
          p.fromBufferAttribute(pos, i);
          const v = (p.y / 0.37) ** 3;
          pos.setXYZ(i, p.x - 0.44 * v, p.y - 0.11 * v, p.z + 0.04 * v);
        }
        geo.computeVertexNormals();
        return geo;
      });
      g.add(
        kit.mesh(cap, kit.std(colorMix(kit.colors.accent, '#5342ac', 0.57), 0.78)),
        kit.mesh(torus(kit, 0.31, 0.064, 9, 28), kit.white, { at: [0, 0.025, 0], rot: FLAT }),
        kit.ball(kit.white, 0.104, { at: [-0.46, 0.219, 0.066] }),
        kit.mesh(heartPlate(kit), kit.gold, { at: [-0.035, 0.157, 0.294], scale: 0.111 }),
      );
      return g;
    },
  },
  headphones: {
    joint: 'head',
    build: (kit) => {
      const dark = kit.std('#514363');
      const g = group({ at: [0, 0.69, -0.13] });
      g.add(kit.mesh(torus(kit, 1.09, 0.062, 8, 40, Math.PI), dark, { scale: [1, 0.89, 1] }));
      for (const side of [-1, 1]) {
        g.add(
          group(
            { at: [side * 1.1, 0, 0.115], rot: [0, 0, (-side * Math.PI) / 2] },
            kit.mesh(torus(kit, 0.293, 0.084, 8, 28), dark, { rot: FLAT }),
            kit.mesh(torus(kit, 0.282, 0.045, 8, 28), kit.paleFlat, { at: [0, 0.067, 0], rot: FLAT }),
          ),
        );
      }
      return g;
    },
  },
  scarf: {
    joint: 'torso',
    build: (kit) => {
      const belly = kit.look.belly;
      const wool = kit.std(kit.colors.scarf, 0.9);
      const seg = kit.lod(2, 1);
      const g = group({ at: [0, 0.333, 0] });
      g.add(kit.mesh(torus(kit, 0.463, 0.118, 11, 32), wool, { rot: FLAT, scale: [belly, 0.974 * belly, 1] }));
      g.add(
        group(
          { at: [0.287 * belly, -0.197, 0.43 * belly], rot: [0, 0, 0.225] },
          kit.mesh(kit.geo('scarfEnd', () => new RoundedBoxGeometry(0.166, 0.413, 0.084, seg, 0.04)), wool),
          kit.mesh(kit.geo('scarfStripe', () => new RoundedBoxGeometry(0.17, 0.053, 0.087, seg, 0.022)), kit.pale, { at: [0, -0.118, 0] }),
        ),
      );
      g.add(kit.ellipsoid(wool, [0.143, 0.135, 0.123], { at: [0.238 * belly, -0.028, 0.454 * belly] }));
      return g;
    },
  },
  sunglasses: {
    joint: 'head',
    build: (kit) => {
      const g = group({ at: [0, 0.768, 0.954] });
      for (const side of [-1, 1]) {
        g.add(
          group(
            { at: [side * 0.367, 0, -0.018], rot: [0, side * 0.32, 0], scale: [1.19, 1, 1] },
            kit.mesh(kit.geo('lens', () => new CircleGeometry(0.254, 28)), kit.std('#302446', 0.19)),
            kit.mesh(torus(kit, 0.252, 0.029, 7, 28), kit.gold),
            kit.ellipsoid(kit.pale, [0.024, 0.091, 0.01], { at: [-0.087, 0.074, 0.012], rot: [0, 0, -0.48] }),
          ),
        );
      }
      g.add(kit.mesh(kit.geo('bridge', () => new BoxGeometry(0.19, 0.045, 0.042)), kit.gold, { at: [0, 0.048, 0.066] }));
      return g;
    },
  },
};

/** Every accessory name the rig can wear. */
export const ACCESSORY_NAMES: readonly string[] = Object.keys(accessoryTable);

/**
 * The outfit pieces the pet wears. Each is built the first time it is worn
 * and afterwards only shown or hidden.
 */
export class Accessories {
  private readonly built = new Map<string, Group>();
  private current: string[] = [];

  constructor(
    private readonly kit: RigKit,
    private readonly body: RigBody,
  ) {}

  get wearing(): readonly string[] {
    return this.current;
  }

  /** Whether an accessory was ever built (for tests of lazy building). */
  isBuilt(name: string): boolean {
    return this.built.has(name);
  }

  wear(names: readonly string[]): void {
    const want = new Set(names.filter((n) => Object.hasOwn(accessoryTable, n)));
    for (const name of want) {
      if (!this.built.has(name)) {
        const entry = accessoryTable[name]!;
        const g = entry.build(this.kit);
        g.name = name;
        (entry.joint === 'head' ? this.body.head : this.body.torso).add(g);
        this.built.set(name, g);
      }
    }
    for (const [name, g] of this.built) g.visible = want.has(name);
    this.current = [...want];
  }
}
