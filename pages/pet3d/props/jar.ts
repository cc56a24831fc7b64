import {
  BackSide,
  BufferGeometry,
  Color,
  CylinderGeometry,
  ExtrudeGeometry,
  FrontSide,
  InstancedMesh,
  Matrix4,
  MeshBasicMaterial,
  MeshPhysicalMaterial,
  MeshStandardMaterial,
  Object3D,
  Shape,
  SphereGeometry,
  TorusGeometry,
} from 'three';
import type { JarPiece, JarPieceModel, JarPieceShape } from '../../shared';
import type { Prop } from './prop';
import type { RigKit } from '../rig/kit';
import { shapes, type P2 } from '../rig/shapes';
import { extrudedHeart } from './extrudedHeart';

export type JarShape = JarPieceShape;
export type { JarPiece };

/** Where the pieces go and how they fall belongs to the memory jar, which hands the rig this model. */
export type JarModel = JarPieceModel;

/**
 * Stand-in until the memory jar's own model is plugged in: one marble per
 * count up to the cap, stacked in rings, resting at once.
 */
export function restingJarModel(colour: string): JarModel {
  let pieces: JarPiece[] = [];
  return {
    get pieces() {
      return pieces;
    },
    wobble: 0,
    fill(counts, cap) {
      const total = Object.values(counts).reduce((a, n) => a + (Number.isFinite(n) && n > 0 ? Math.floor(n) : 0), 0);
      const n = Math.min(total, cap);
      pieces = [];
      for (let i = 0; i < n; i++) {
        const layer = Math.floor(i / 7);
        const k = i % 7;
        const a = k * ((Math.PI * 2) / 6) + layer * 0.5;
        const r = k === 6 ? 0 : 0.22;
        pieces.push({ shape: 'marble', colour, x: r * Math.cos(a), y: -0.365 + layer * 0.13, z: r * Math.sin(a), size: 0.14, rx: 0, ry: 0, rz: 0 });
      }
    },
    settle: () => false,
  };
}

function starShape(): Shape {
  const s = new Shape();
  for (let i = 0; i < 10; i++) {
    const r = i % 2 ? 0.23 : 0.48;
    const a = Math.PI / 2 + (i * Math.PI) / 5;
    if (i === 0) s.moveTo(r * Math.cos(a), r * Math.sin(a));
    else s.lineTo(r * Math.cos(a), r * Math.sin(a));
  }
  s.closePath();
  return s;
}

const GLASS: readonly P2[] = [
  [0, -0.46],
  [0.28, -0.46],
  [0.37, -0.44],
  [0.43, -0.38],
  [0.465, -0.29],
  [0.48, -0.13],
  [0.48, 0.16],
  [0.465, 0.24],
  [0.43, 0.3],
  [0.36, 0.34],
  [0.325, 0.39],
  [0.325, 0.46],
  [0.295, 0.46],
  [0.295, 0.39],
];

/**
 * The memory jar: glass drawn back faces first then front faces, rims, cork,
 * ribbon, a heart charm and highlights, and one instanced mesh per piece
 * shape holding the pieces.
 */
export function buildJar(kit: RigKit, prop: Prop, model: JarModel = restingJarModel(kit.colors.accent)): void {
  const cap = kit.lod(60, 24);
  const glassGeo = kit.geo('jarGlass', () => shapes.lathe(GLASS, kit.lod(40, 24)));
  const back = kit.own(
    new MeshPhysicalMaterial({ color: '#d6bbf5', roughness: 0.18, metalness: 0, transparent: true, opacity: 0.36, depthWrite: false, side: BackSide }),
  );
  const front = kit.own(
    new MeshPhysicalMaterial({ color: '#d6bbf5', roughness: 0.18, metalness: 0, transparent: true, opacity: 0.2, depthWrite: false, side: FrontSide }),
  );
  const backMesh = kit.mesh(glassGeo, back, { name: 'jar glass back' });
  backMesh.renderOrder = 1;
  const frontMesh = kit.mesh(glassGeo, front, { name: 'jar glass front' });
  frontMesh.renderOrder = 2;
  const rimMat = kit.own(new MeshBasicMaterial({ color: '#f5edff', transparent: true, opacity: 0.56, depthWrite: false }));
  const rimSeg = kit.lod(40, 24);
  const rims = [
    [0.361, 0.022, -0.425],
    [0.326, 0.024, 0.445],
  ].map(([r, t, y]) => {
    const m = kit.mesh(kit.geo(`jarRim|${r}`, () => new TorusGeometry(r!, t!, 8, rimSeg)), rimMat, { at: [0, y!, 0], rot: [Math.PI / 2, 0, 0] });
    m.renderOrder = 3;
    return m;
  });
  const charmGeo = extrudedHeart(kit, 'charm', 0.09, 0.04, 0.045, 2, 10);
  const hiMat = kit.own(new MeshBasicMaterial({ color: '#fff8ff', transparent: true, opacity: 0.68, depthWrite: false }));
  const highlights = [
    kit.mesh(
      kit.geo('jarHi1', () =>
        shapes.tube(
          [
            [-0.32, -0.19, 0.35],
            [-0.35, -0.04, 0.34],
            [-0.35, 0.13, 0.34],
            [-0.31, 0.25, 0.32],
          ],
          0.015,
          5,
        ),
      ),
      hiMat,
    ),
    kit.mesh(
      kit.geo('jarHi2', () =>
        shapes.tube(
          [
            [0.31, 0.17, 0.38],
            [0.29, 0.25, 0.35],
            [0.24, 0.3, 0.35],
          ],
          0.009,
          5,
        ),
      ),
      hiMat,
    ),
  ];
  for (const h of highlights) h.renderOrder = 4;
  prop.add(
    backMesh,
    frontMesh,
    ...rims,
    kit.mesh(kit.geo('cork', () => new CylinderGeometry(0.34, 0.29, 0.14, 32)), kit.std('#ba855d', 0.94), { at: [0, 0.5, 0] }),
    kit.mesh(kit.geo('jarLid', () => new CylinderGeometry(0.335, 0.34, 0.035, 32)), kit.std('#deb285', 0.85), { at: [0, 0.567, 0] }),
    kit.mesh(kit.geo('ribbon', () => new TorusGeometry(0.332, 0.019, 8, 32)), kit.std('#d079a0', 0.64), { at: [0, 0.386, 0], rot: [Math.PI / 2, 0, 0] }),
    kit.mesh(charmGeo, kit.std('#fb98b6', 0.43), { at: [0.128, 0.328, 0.355], rot: [0, 0, -0.21], scale: 0.16 }),
    ...highlights,
  );

  const pieceMat = kit.own(new MeshStandardMaterial({ color: '#ffffff', roughness: 0.37, metalness: 0.05 }));
  const geos: Record<JarShape, BufferGeometry> = {
    marble: kit.geo('marble', () => new SphereGeometry(0.5, 12, 8)),
    heart: charmGeo,
    star: kit.geo('star3d', () => {
      const g = new ExtrudeGeometry(starShape(), { depth: 0.13, bevelEnabled: true, bevelSize: 0.047, bevelThickness: 0.045, bevelSegments: 2 });
      g.center();
      return g;
    }),
  };
  const meshes = {} as Record<JarShape, InstancedMesh>;
  for (const shape of ['marble', 'heart', 'star'] as const) {
    const im = kit.own(new InstancedMesh(geos[shape], pieceMat, cap));
    im.name = `jar ${shape}s`;
    im.count = 0;
    im.frustumCulled = false;
    meshes[shape] = im;
    prop.add(im);
  }
  // The charm geometry is centred on the heart's middle and scaled to a piece by the instance matrices.
  const dummy = new Object3D();
  const colour = new Color();
  const m = new Matrix4();
  const write = () => {
    const used: Record<JarShape, number> = { marble: 0, heart: 0, star: 0 };
    for (const p of model.pieces) {
      const im = meshes[p.shape];
      const i = used[p.shape]++;
      if (i >= cap) continue;
      dummy.position.set(p.x, p.y, p.z);
      dummy.rotation.set(p.rx, p.ry, p.rz);
      dummy.scale.setScalar(p.size);
      dummy.updateMatrix();
      im.setMatrixAt(i, m.copy(dummy.matrix));
      im.setColorAt(i, colour.set(p.colour));
    }
    for (const shape of ['marble', 'heart', 'star'] as const) {
      const im = meshes[shape];
      im.count = Math.min(cap, used[shape]);
      im.instanceMatrix.needsUpdate = true;
      if (im.instanceColor) im.instanceColor.needsUpdate = true;
    }
    prop.rotation.z = model.wobble;
  };
  prop.fill = (counts, animate) => {
    model.fill(counts, cap, animate);
    write();
  };
  prop.settle = (dt) => {
    const moving = model.settle(dt);
    write();
    return moving;
  };
}
