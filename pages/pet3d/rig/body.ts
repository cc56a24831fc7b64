import {
  BufferGeometry,
  CapsuleGeometry,
  Group,
  Mesh,
  MeshBasicMaterial,
  PlaneGeometry,
  Sprite,
  Texture,
  TorusGeometry,
} from 'three';
import { colorMix } from './colorMix';
import { earStyle, type EarStyle } from './ears';
import { place, type RigKit } from './kit';
import { shapes } from './shapes';

/** One arm: index 0 is the side −1 arm (screen left), index 1 the side +1 arm. */
export interface RigArm {
  side: -1 | 1;
  shoulder: Group;
  sleeve: Mesh;
  forearm: Mesh;
  paw: Group;
  grip: Group;
}

export interface RigEar {
  side: -1 | 1;
  group: Group;
  tilt: number;
}

/** The joints and the parts other modules animate, as built by `buildBody`. */
export interface RigBody {
  root: Group;
  shadow: Mesh;
  rig: Group;
  torso: Group;
  chest: Group;
  chestHeart: Mesh<BufferGeometry, MeshBasicMaterial>;
  chestBadge: Mesh<BufferGeometry, MeshBasicMaterial>;
  chestGlow: Sprite;
  arms: [RigArm, RigArm];
  hips: [Group, Group];
  tail: Group;
  headPivot: Group;
  head: Group;
  faceScreen: Mesh<BufferGeometry, MeshBasicMaterial>;
  ears: RigEar[];
  earStyle: EarStyle | null;
  antennaBase: Group;
  antenna: Group;
  extraLeaf: Mesh;
}

const SIDES = [-1, 1] as const;

/** The mark printed on paws, soles, pods and the back: a heart, or a paw print with the tail look. */
function markGeometry(kit: RigKit): BufferGeometry {
  return kit.look.tail ? kit.geo('pawPrint', () => shapes.pawPrint()) : heartPlate(kit);
}

export function heartPlate(kit: RigKit): BufferGeometry {
  return kit.geo('heartPlate', () => shapes.heartPlate());
}

/**
 * Builds the pet's body from the kit's colours and look: the scene graph of
 * joints with every mesh in its rest place. The face texture comes from the
 * face screen module; the rig only shows it.
 */
export function buildBody(kit: RigKit, faceTex: Texture): RigBody {
  const { look, colors } = kit;
  const belly = look.belly;
  const tailLook = look.tail;
  const lathe = kit.lod(24, 16);

  const root = place(new Group(), { name: 'root' });
  const shadowMat = kit.own(
    new MeshBasicMaterial({ map: kit.glowTexture(), color: '#281635', transparent: true, opacity: 0.42, depthWrite: false }),
  );
  const shadow = kit.mesh(
    kit.geo('shadow', () => new PlaneGeometry(2.24, 1.8)),
    shadowMat,
    { at: [0, 0.005, 0], rot: [-Math.PI / 2, 0, 0], name: 'shadow' },
  );
  const rig = place(new Group(), { name: 'rig' });
  root.add(shadow, rig);

  // Torso and chest.
  const torso = place(new Group(), { at: [0, 0.55, 0], name: 'torso' });
  rig.add(torso);
  const torsoGeo = kit.geo('torso', () =>
    shapes.verticalGradient(
      shapes.shapedSphere(kit.lod(32, 22), kit.lod(20, 12), (v) => v.set(v.x * (1 - 0.12 * v.y), v.y, v.z * (1 - 0.12 * v.y))),
      colors.body,
      colorMix(colors.body, '#705083', 0.53),
    ),
  );
  torso.add(kit.mesh(torsoGeo, kit.tinted, { scale: [0.523 * belly, 0.49, 0.435 * belly], name: 'torso mesh' }));
  torso.add(
    kit.mesh(
      kit.geo('collar', () => new TorusGeometry(0.338, 0.055, 7, 24)),
      kit.accent,
      { at: [0, 0.325, 0], rot: [Math.PI / 2, 0, 0], scale: [belly, 0.9 * belly, 1], name: 'collar' },
    ),
  );

  const chest = place(new Group(), { at: [0, 0.015, 0.423 * belly], name: 'chest' });
  torso.add(chest);
  chest.add(
    kit.merged('chestPlate', [
      [kit.paleColour, [0, 0, -0.02], [0.207, 0.2, 0.074]],
      [colorMix(colors.screen, '#412b59', 0.3), [0, 0, 0.018], [0.171, 0.164, 0.058]],
    ]),
  );
  const heartMat = kit.own(new MeshBasicMaterial({ color: colors.accent }));
  const chestHeart = kit.mesh(heartPlate(kit), heartMat, { at: [0, 0, 0.078], scale: 0.215, name: 'chest heart' }) as Mesh<
    BufferGeometry,
    MeshBasicMaterial
  >;
  const badgeMat = kit.own(new MeshBasicMaterial({ transparent: true, depthWrite: false, toneMapped: false }));
  const chestBadge = kit.mesh(
    kit.geo('badge', () => new PlaneGeometry(0.31, 0.31)),
    badgeMat,
    { at: [0, 0, 0.079], name: 'chest badge' },
  ) as Mesh<BufferGeometry, MeshBasicMaterial>;
  chestBadge.visible = false;
  const chestGlow = kit.glow(colors.accent, { at: [0, 0, 0.09], scale: 0.59, name: 'chest glow' }, 0.35);
  chest.add(chestHeart, chestBadge, chestGlow);

  // Arms.
  const capsule = kit.geo('capsule', () => new CapsuleGeometry(0.126, 0.17, 4, 12));
  const arms = SIDES.map((side): RigArm => {
    const shoulder = place(new Group(), { at: [side * 0.456 * belly, 0.178, 0.06], name: side < 0 ? 'shoulder L' : 'shoulder R' });
    const sleeve = kit.mesh(capsule, kit.body, { name: 'sleeve' });
    const forearm = kit.mesh(capsule, kit.body, { name: 'forearm' });
    forearm.visible = false;
    const paw = place(new Group(), { name: 'paw' });
    paw.add(
      kit.merged(`paw${side}`, [
        [colors.accent, [0, 0, 0], [0.176, 0.172, 0.154]],
        [kit.paleColour, [-side * 0.112, 0.02, 0.034], [0.087, 0.095, 0.091]],
        ['#ffffff', [0, 0, 0.104], [0.147, 0.143, 0.062]],
      ]),
      kit.mesh(markGeometry(kit), kit.mark, { at: [0, 0, 0.167], scale: tailLook ? 0.237 : 0.194, name: 'paw mark' }),
    );
    const grip = place(new Group(), { name: 'grip' });
    shoulder.add(sleeve, forearm, paw, grip);
    torso.add(shoulder);
    return { side, shoulder, sleeve, forearm, paw, grip };
  }) as [RigArm, RigArm];

  // Legs.
  const hips = SIDES.map((side) => {
    const hip = place(new Group(), { at: [side * (0.14 + 0.088 * belly), -0.26, 0.028], name: side < 0 ? 'hip L' : 'hip R' });
    hip.add(
      kit.merged('leg', [
        [colors.body, [0, -0.06, 0], [0.147, 0.165, 0.145]],
        [colors.accent, [0, -0.148, 0.089], [0.206, 0.144, 0.246]],
        [kit.paleColour, [0, -0.142, 0.19], [0.198, 0.122, 0.171]],
      ]),
    );
    const sole = place(new Group(), { at: [0, -0.255, 0.116], rot: [Math.PI / 2, 0, 0], name: 'sole' });
    sole.add(
      kit.ellipsoid(kit.pale, [0.166, 0.188, 0.031]),
      kit.mesh(markGeometry(kit), kit.mark, { at: [0, 0, 0.032], scale: tailLook ? 0.31 : 0.26 }),
    );
    hip.add(sole);
    torso.add(hip);
    return hip;
  }) as [Group, Group];

  const tail = place(new Group(), { at: [0, -0.125, -0.32 * belly], name: 'tail' });
  tail.visible = tailLook;
  if (tailLook) {
    tail.add(kit.mesh(kit.geo('tail', () => shapes.tail(kit.lod(14, 9), colors.body, colors.accent)), kit.tinted));
  }
  torso.add(tail);

  // Head.
  const headPivot = place(new Group(), { at: [0, 0.9, 0], name: 'head pivot' });
  const head = place(new Group(), { scale: look.head, name: 'head' });
  headPivot.add(head);
  rig.add(headPivot);
  const shellMat = kit.mat('shell', () => {
    const m = kit.body.clone();
    m.vertexColors = true;
    return m;
  });
  const shellScale = [1.045, 0.805, 0.89] as const;
  head.add(
    kit.mesh(
      kit.geo('shell', () => shapes.superellipsoid(kit.lod(44, 28), kit.lod(28, 18))),
      shellMat,
      { at: [0, 0.75, 0], scale: shellScale, name: 'head shell' },
    ),
  );
  const screenMat = kit.own(new MeshBasicMaterial({ map: faceTex, alphaTest: 0.4, toneMapped: false }));
  const faceScreen = kit.mesh(
    kit.geo('faceSurface', () => shapes.faceSurface(kit.lod(36, 24), kit.lod(20, 14))),
    screenMat,
    { at: [0, 0.75, 0], scale: [shellScale[0] * 1.013, shellScale[1] * 1.013, shellScale[2] * 1.013], name: 'face screen' },
  ) as Mesh<BufferGeometry, MeshBasicMaterial>;
  head.add(faceScreen);

  // Ears.
  const style = earStyle(look.ears);
  const ears: RigEar[] = [];
  if (style) {
    const earGeo = kit.geo(`ear|${look.ears}`, () => shapes.lathe(style.profile, lathe));
    const innerGeo = kit.geo(`earInner|${look.ears}`, () =>
      shapes.verticalGradient(shapes.lathe(style.profile, lathe), '#ffb3b4', colorMix(colors.accent, '#ff77ab', 0.29)),
    );
    for (const side of SIDES) {
      const tilt = -side * style.tilt;
      const group = place(new Group(), { at: [side * style.x, 0.75 + style.y, -0.045], rot: [0, 0, tilt], scale: [1, 1, style.d], name: 'ear' });
      group.add(
        kit.mesh(earGeo, kit.body, { name: 'outer ear' }),
        kit.mesh(innerGeo, kit.tinted, { at: [0, style.iy, style.iz], scale: style.inner, name: 'inner ear' }),
      );
      head.add(group);
      ears.push({ side, group, tilt });
    }
  }

  // Side pods, back panel and vents.
  const podGeo = kit.geo('pod', () =>
    shapes.lathe(
      [
        [0.26, -0.06],
        [0.313, -0.02],
        [0.323, 0.032],
        [0.308, 0.09],
        [0.27, 0.122],
        [0.18, 0.136],
        [0, 0.136],
      ],
      lathe,
    ),
  );
  const ringGeo = kit.geo('podRing', () => new TorusGeometry(0.208, 0.026, 7, 28));
  for (const side of SIDES) {
    const pod = place(new Group(), { at: [side * 1.001, 0.69, -0.018], rot: [0, 0, (-side * Math.PI) / 2], name: 'side pod' });
    pod.add(kit.mesh(podGeo, kit.accent));
    const face = place(new Group(), { at: [0, 0.137, 0], rot: [-Math.PI / 2, 0, (side * Math.PI) / 2] });
    face.add(
      kit.ellipsoid(kit.patch, [0.23, 0.23, 0.035], { at: [0, 0, -0.01] }),
      kit.mesh(ringGeo, kit.paleFlat),
      kit.mesh(markGeometry(kit), kit.white, { at: [0, 0, 0.026], scale: tailLook ? 0.292 : 0.23 }),
    );
    pod.add(face);
    head.add(pod);
  }
  const back = place(new Group(), { at: [0, 0.63, -0.881], rot: [0, Math.PI, 0], name: 'back panel' });
  back.add(
    kit.ellipsoid(kit.pale, [0.25, 0.235, 0.056], { at: [0, 0, -0.022] }),
    kit.mesh(markGeometry(kit), kit.accent, { at: [0, 0, 0.035], scale: 0.37 }),
  );
  head.add(back);
  for (const side of SIDES) {
    const p = kit.patchColour;
    head.add(
      kit.merged(
        `vents${side}`,
        [
          [p, [-side * 0.072, 0, 0], [0.019, 0.05, 0.022]],
          [p, [0, 0, 0], [0.019, 0.068, 0.022]],
          [p, [side * 0.072, 0, 0], [0.019, 0.086, 0.022]],
        ],
        { at: [0.5 * side, 0.458, -0.804], rot: [0, Math.PI - side * 0.4, 0], name: 'vents' },
      ),
    );
  }

  // Antenna: a little sprout on an accent base.
  const antennaBase = place(new Group(), { at: [0, 0.75 + 0.798, 0], name: 'antenna base' });
  antennaBase.add(kit.ellipsoid(kit.accent, [0.115, 0.053, 0.105]));
  head.add(antennaBase);
  const antenna = place(new Group(), { name: 'antenna' });
  antennaBase.add(antenna);
  antenna.add(
    kit.mesh(
      kit.geo('stem', () =>
        shapes.tube(
          [
            [0, 0, 0],
            [0.01, 0.115, -0.018],
            [-0.02, 0.238, 0],
          ],
          0.029,
          kit.lod(9, 6),
          7,
        ),
      ),
      kit.leafA,
      { name: 'stem' },
    ),
  );
  const leafGeo = kit.geo('leaf', () =>
    shapes.shapedSphere(16, 10, (v) => v.set(0.208 * v.x, 0.08 * v.y + 0.08 * (1 - v.x * v.x), 0.133 * v.z)),
  );
  antenna.add(
    kit.mesh(leafGeo, kit.leafA, { at: [-0.178, 0.267, 0.012], rot: [0.52, 0.18, -0.46], name: 'leaf' }),
    kit.mesh(leafGeo, kit.leafB, { at: [0.159, 0.326, 0.01], rot: [0.7, 0.2, 0.61], name: 'leaf' }),
  );
  const extraLeaf = kit.ellipsoid(kit.leafA, [0.13, 0.04, 0.08], { at: [0.01, 0.37, -0.02], rot: [0.3, 0, 1.45], name: 'extra leaf' });
  extraLeaf.visible = false;
  antenna.add(extraLeaf);

  return {
    root,
    shadow,
    rig,
    torso,
    chest,
    chestHeart,
    chestBadge,
    chestGlow,
    arms,
    hips,
    tail,
    headPivot,
    head,
    faceScreen,
    ears,
    earStyle: style,
    antennaBase,
    antenna,
    extraLeaf,
  };
}
