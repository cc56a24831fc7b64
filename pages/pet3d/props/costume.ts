import { ExtrudeGeometry, Group, MeshStandardMaterial, Shape, Vector3 } from 'three';
import type { RigBody } from '../rig/body';
import { place, type RigKit } from '../rig/kit';
import type { RigPoseInput } from '../rig/pose';
import { shapes, type P3 } from '../rig/shapes';

const num = (v: number | undefined) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function wingShape(): Shape {
  const s = new Shape();
  s.moveTo(0, 0.04);
  s.bezierCurveTo(0.28, 0.12, 0.69, 0.85, 1.01, 0.22);
  s.quadraticCurveTo(0.79, 0.3, 0.64, -0.03);
  s.quadraticCurveTo(0.45, 0.18, 0.27, -0.14);
  s.quadraticCurveTo(0.1, 0.04, 0, 0.04);
  return s;
}

function spadeShape(): Shape {
  const s = new Shape();
  s.moveTo(-0.115, -0.03);
  s.quadraticCurveTo(-0.15, 0.02, 0, 0.2);
  s.quadraticCurveTo(0.02, 0.23, 0.045, 0.19);
  s.quadraticCurveTo(0.19, 0.04, 0.13, -0.02);
  s.quadraticCurveTo(0, -0.005, -0.115, -0.03);
  return s;
}

/**
 * The dragon costume: a hood with horns and a crest on the head, wings and
 * a spade-tipped tail on the torso. Built the first time it is put on.
 */
export class DragonCostume {
  private crown: Group | null = null;
  private back: Group | null = null;
  private wings: [Group, Group] | null = null;
  private tail: Group | null = null;
  private worn = false;

  constructor(
    private readonly kit: RigKit,
    private readonly body: RigBody,
  ) {}

  get on(): boolean {
    return this.worn;
  }

  get built(): boolean {
    return this.crown !== null;
  }

  wear(on: boolean): void {
    if (on && !this.crown) this.build();
    this.worn = on;
    if (this.crown) this.crown.visible = on;
    if (this.back) this.back.visible = on;
  }

  /** Follows the body: wings spread with raised arms and the tail wag, and fold when lying. */
  pose(p: RigPoseInput): void {
    if (!this.worn || !this.wings || !this.tail) return;
    const wag = num(p.wag);
    const lie = num(p.lie);
    const k = Math.max(0, Math.max(p.armL ?? 0.3, p.armR ?? 0.3) - 0.35);
    const c = 0.2 + 0.92 * wag + 0.85 * lie;
    this.wings.forEach((w, i) => {
      const m = i === 0 ? -1 : 1;
      w.rotation.set(0, m * c, m * (0.106 * k + 0.3 * wag - 0.067));
    });
    this.tail.rotation.set(-1.26 * lie, wag, 0.45 * num(p.tailLift) + 0.43 * wag);
  }

  private build(): void {
    const kit = this.kit;
    const belly = kit.look.belly;
    const purple = kit.std('#813d85', 0.77);
    const lilac = kit.std('#c994eb', 0.74);
    const tinted = kit.mat('dragonTint', () => new MeshStandardMaterial({ color: '#ffffff', roughness: 0.72, metalness: 0, vertexColors: true }));

    const crown = place(new Group(), { name: 'Dragon costume crown' });
    crown.add(
      kit.mesh(
        kit.geo('hood', () => shapes.superellipsoid(kit.lod(44, 28), kit.lod(28, 18), true)),
        purple,
        { at: [0, 0.75, 0], scale: [1.082, 0.839, 0.924] },
      ),
    );
    const horn = kit.geo('horn', () => {
      const g = shapes.lathe(
        [
          [0.15, 0],
          [0.135, 0.12],
          [0.096, 0.24],
          [0.047, 0.34],
          [0.004, 0.405],
          [0, 0.41],
        ],
        12,
      );
      const pos = g.getAttribute('position');
      const v = new Vector3();
      for (let i = 0; i < pos.count; i++) {
        v.fromBufferAttribute(pos, i);
        const b = (v.y / 0.41) ** 2;
        pos.setXYZ(i, v.x - 0.1 * b, v.y, v.z - 0.09 * b);
      }
      g.computeVertexNormals();
      return shapes.verticalGradient(g, '#f19362', '#ffecae');
    });
    for (const side of [-1, 1]) {
      crown.add(
        kit.mesh(horn, tinted, { at: [side * 0.44, 0.75 + 0.742, 0.27], rot: [0, 0, -side * 0.24], scale: [side, 1, 1] }),
        kit.ellipsoid(lilac, [0.181, 0.055, 0.178], { at: [side * 0.44, 0.75 + 0.731, 0.272] }),
      );
    }
    for (const k of [-1, 0, 1]) {
      crown.add(
        kit.ellipsoid(lilac, k === 0 ? [0.1, 0.16, 0.086] : [0.1, 0.1, 0.086], {
          at: [0.14 * k, 0.75 + 0.865 - 0.035 * Math.abs(k), 0.22],
          rot: [0, 0, -0.35 * k],
        }),
      );
    }
    this.body.head.add(crown);

    const back = place(new Group(), { name: 'Dragon costume wings and tail' });
    const membrane = kit.geo('dragonWing', () =>
      shapes.verticalGradient(
        new ExtrudeGeometry(wingShape(), { depth: 0.035, bevelEnabled: true, bevelSegments: 1, bevelSize: 0.02, bevelThickness: 0.018, curveSegments: 5 }),
        '#ffc691',
        '#de809e',
      ),
    );
    const bones: [string, P3[], number, number, number][] = [
      [
        'bone1',
        [
          [0, 0.06, 0.053],
          [0.32, 0.27, 0.053],
          [0.66, 0.52, 0.053],
          [0.87, 0.43, 0.053],
          [1.01, 0.22, 0.053],
        ],
        0.044,
        kit.lod(9, 6),
        0.071,
      ],
      [
        'bone2',
        [
          [0.42, 0.36, 0.046],
          [0.55, 0.18, 0.046],
          [0.64, -0.005, 0.046],
        ],
        0.019,
        5,
        0.06,
      ],
    ];
    const wings = [-1, 1].map((side) => {
      const w = place(new Group(), { at: [side * 0.289 * belly, 0.05, -0.292 * belly] });
      const inner = place(new Group(), { scale: [side, 1, 1] });
      inner.add(kit.mesh(membrane, tinted));
      for (const [key, pts, r, radial, behind] of bones) {
        const g = kit.geo(`dragon|${key}`, () => shapes.tube(pts, r, radial));
        inner.add(kit.mesh(g, purple), kit.mesh(g, purple, { at: [0, 0, -behind] }));
      }
      inner.add(kit.ellipsoid(purple, [0.108, 0.14, 0.147], { at: [0, 0.049, 0] }));
      w.add(inner);
      back.add(w);
      return w;
    }) as [Group, Group];

    const tail = place(new Group(), { at: [0, -0.143, -0.33 * belly] });
    tail.add(
      kit.ellipsoid(purple, [0.114, 0.094, 0.092], { at: [0, 0, -0.073] }),
      kit.mesh(
        kit.geo('dragonTail', () =>
          shapes.tube(
            [
              [0, 0, 0],
              [0.19, -0.065, -0.13],
              [0.43, -0.127, -0.12],
              [0.78, -0.097, -0.065],
              [0.96, 0.063, 0.08],
              [0.99, 0.213, 0.14],
            ],
            0.084,
            kit.lod(9, 6),
            18,
          ),
        ),
        purple,
      ),
      kit.mesh(
        kit.geo('spade', () => {
          const g = new ExtrudeGeometry(spadeShape(), { depth: 0.045, bevelEnabled: false, curveSegments: 6 });
          g.translate(0, 0, -0.0225);
          return g;
        }),
        lilac,
        { at: [0.981, 0.179, 0.108], rot: [0, 0, -0.28] },
      ),
    );
    back.add(tail);
    this.body.torso.add(back);

    this.crown = crown;
    this.back = back;
    this.wings = wings;
    this.tail = tail;
  }
}
