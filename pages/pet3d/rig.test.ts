import { InstancedMesh, Material, Mesh, Object3D, Scene, Sprite, Texture, Vector3, type BufferGeometry } from 'three';
import { describe, expect, it } from 'vitest';
import { defaultConfig, knownColour, type PetConfig } from '../shared';
import { ACCESSORY_NAMES } from './props/accessories';
import { deskCamera } from './rig/deskCamera';
import { buildRig, type Pet } from './rig';
import { PROP_NAMES } from './props/builders';
import { rebuildKey } from './rig/rebuildKey';
import { EMOJI_CACHE_MAX } from './props/props';
import type { CanvasFactory } from './rig/kit';

function config(edit: (c: PetConfig) => void = () => undefined): PetConfig {
  const c = defaultConfig();
  edit(c);
  return c;
}

/** Every geometry, material and texture reachable from the pet's root, hidden parts included. */
function resources(root: Object3D): Set<BufferGeometry | Material | Texture> {
  const out = new Set<BufferGeometry | Material | Texture>();
  root.traverse((o) => {
    const m = o as Mesh | Sprite;
    if (!('material' in m)) return;
    if (m.geometry && !(o instanceof Sprite)) out.add(m.geometry);
    for (const mat of Array.isArray(m.material) ? m.material : [m.material]) {
      out.add(mat);
      for (const v of Object.values(mat)) if (v instanceof Texture) out.add(v);
    }
  });
  return out;
}

/** Where a joint-local point lands in the touch zones' pixel frame. */
function pixel(joint: Object3D, local: [number, number, number], height = 330, aspect = 280 / 330): [number, number] {
  const cam = deskCamera(aspect);
  const p = joint.localToWorld(new Vector3(...local)).project(cam);
  return [p.x * (height / 2) * aspect, -p.y * (height / 2)];
}

function projected(pet: Pet): Pet {
  const scene = new Scene();
  scene.add(pet.root);
  scene.updateMatrixWorld(true);
  pet.touch.project(deskCamera(), 330);
  return pet;
}

describe('rebuild key', () => {
  const base = rebuildKey(config());
  it.each([
    ['body colour', (c: PetConfig) => (c.colors.body = knownColour('#123456')), true],
    ['ear style', (c: PetConfig) => (c.look.ears = 'bunny'), true],
    ['lite', (c: PetConfig) => (c.lite = true), true],
    ['reduced motion', (c: PetConfig) => (c.reduceMotion = true), true],
    ['name', (c: PetConfig) => (c.name = 'Pip'), false],
    ['size', (c: PetConfig) => (c.size = 1.2), false],
    ['frame caps', (c: PetConfig) => (c.fps.awake = 20), false],
  ])('%s changes it: %s', (_n, edit, changes) => {
    expect(rebuildKey(config(edit)) !== base).toBe(changes);
  });
});

describe('building the rig', () => {
  it('has no ear meshes or ear zones with ears "none", and taller zones for bunny ears', () => {
    const none = buildRig(config((c) => (c.look.ears = 'none')));
    expect(none.body.ears).toHaveLength(0);
    expect(none.touch.kinds).not.toContain('ear');
    let earMeshes = 0;
    none.root.traverse((o) => (earMeshes += o.name === 'outer ear' ? 1 : 0));
    expect(earMeshes).toBe(0);

    const bunny = projected(buildRig(config((c) => (c.look.ears = 'bunny'))));
    const ear = bunny.body.ears[1]!.group;
    // 0.4 above the ear root lies inside the tall bunny zone but outside a cat-sized one.
    expect(bunny.touch.at(...pixel(ear, [0, 0.8, 0]))).toBe('ear');
    const cat = projected(buildRig(config()));
    expect(cat.touch.at(...pixel(cat.body.ears[1]!.group, [0, 0.8, 0]))).not.toBe('ear');
  });

  it('with the tail look shows the tail, prints paws and adds a tail zone after the feet', () => {
    const pet = buildRig(config((c) => (c.look.tail = true)));
    expect(pet.body.tail.visible).toBe(true);
    const kinds = pet.touch.kinds;
    expect(kinds.at(-1)).toBe('tail');
    expect(kinds.lastIndexOf('foot')).toBe(kinds.length - 2);
    const mark = pet.body.arms[0].paw.children.find((c) => c.name === 'paw mark')!;
    expect(mark.scale.x).toBeCloseTo(0.237);
    expect(buildRig(config()).body.tail.visible).toBe(false);
  });

  it('wears its configured bow or bow tie and scarf, and no hat while the hat is "auto"', () => {
    expect(buildRig(config()).wearing).toEqual(['bow']);
    expect(buildRig(config((c) => (c.look.style = 'boy'))).wearing).toEqual(['bowtie']);
    expect(buildRig(config((c) => ((c.look.style = 'boy'), (c.look.mark = false)))).wearing).toEqual([]);
    expect(buildRig(config((c) => ((c.look.hat = 'crown'), (c.look.scarf = true)))).wearing).toEqual(['crown', 'scarf', 'bow']);
  });

  it('uses the lite tessellation', () => {
    const sphereSegments = (pet: Pet) => {
      const shell = pet.body.head.children.find((c) => c.name === 'head shell') as Mesh;
      return (shell.geometry.getAttribute('position') as { count: number }).count;
    };
    expect(sphereSegments(buildRig(config((c) => (c.lite = true))))).toBe(29 * 19);
    expect(sphereSegments(buildRig(config()))).toBe(45 * 29);
  });

  it('shares one material per colour and one geometry per shape', () => {
    const pet = buildRig(config());
    const mats = new Map<string, Set<Material>>();
    pet.root.traverse((o) => {
      const m = (o as Mesh).material as Material | undefined;
      if (o instanceof Mesh && m && 'color' in m && m.type === 'MeshStandardMaterial' && !(m as { vertexColors: boolean }).vertexColors) {
        const key = (m as unknown as { color: { getHexString(): string } }).color.getHexString();
        mats.set(key, (mats.get(key) ?? new Set()).add(m));
      }
    });
    for (const set of mats.values()) expect(set.size).toBe(1);
    const arms = pet.body.arms;
    expect((arms[0].sleeve as Mesh).geometry).toBe((arms[1].sleeve as Mesh).geometry);
  });
});

describe('touch zones', () => {
  const pet = projected(buildRig(config()));
  const b = pet.body;
  it.each([
    ['the sprout, though also inside the face', b.antenna, [0, 0.26, 0], 'sprout'],
    ['the face screen', b.head, [0, 0.75, 1], 'face'],
    ['the chest heart, though also on the belly', b.chest, [0, 0, 0.08], 'heart'],
    ['the lower belly', b.torso, [0, -0.3, 0.4], 'belly'],
    ['a paw', b.arms[0].paw, [0, 0, 0.1], 'paw'],
    ['the outer edge of a foot, below the belly', b.hips[1], [0.15, -0.29, 0.14], 'foot'],
  ] as const)('finds %s', (_n, joint, at, kind) => {
    expect(pet.touch.at(...pixel(joint, [...at]))).toBe(kind);
  });

  it('finds nothing beside the pet, and skips zones not yet projected or of hidden joints', () => {
    expect(pet.touch.at(135, 0)).toBeNull();
    const fresh = buildRig(config());
    expect(fresh.touch.at(0, 0)).toBeNull();
    const p = projected(buildRig(config()));
    const at = pixel(p.body.antenna, [0, 0.26, 0]);
    p.wearDragon(true);
    expect(p.touch.at(...at)).not.toBe('sprout');
  });

  it('lets a ball be hit only while it is on', () => {
    const p = buildRig(config());
    p.show('ball');
    for (let i = 0; i < 30; i++) p.tickFx(1 / 30);
    projected(p);
    const ball = p.props.get('ball')!;
    const at = pixel(ball, [0, 0, 0]);
    expect(p.touch.at(...at)).toBe('ball');
    p.show('ball', false);
    expect(p.touch.kinds).toContain('ball');
    expect(p.touch.at(...at)).not.toBe('ball');
  });
});

describe('posing', () => {
  it('with an empty record hangs the arms at raise 0.3, keeps the pet upright and the ears at their tilts', () => {
    const pet = buildRig(config());
    pet.pose({});
    const q = 0.3;
    const reach = 0.364 + 0.19 * Math.sin(q);
    const paw = pet.body.arms[1].paw.position;
    expect(paw.x).toBeCloseTo(reach * Math.sin(q));
    expect(paw.y).toBeCloseTo(-reach * Math.cos(q));
    expect(paw.z).toBeCloseTo(0);
    expect(pet.body.arms[0].paw.position.x).toBeCloseTo(-paw.x);
    expect(pet.body.torso.position.y).toBeCloseTo(0.55);
    expect(pet.body.torso.rotation.x).toBe(0);
    for (const ear of pet.body.ears) expect(ear.group.rotation.z).toBeCloseTo(ear.tilt);
    expect(pet.body.arms.every((a) => !a.forearm.visible)).toBe(true);
  });

  it('lying tips the torso, lowers the head, tucks the arms and spreads the shadow', () => {
    const pet = buildRig(config());
    pet.pose({ lie: 1 });
    expect(pet.body.torso.rotation.x).toBeCloseTo(1.4);
    expect(pet.body.headPivot.position.y).toBeCloseTo(0.9 - 0.62);
    expect(pet.shadow.scale.x).toBeCloseTo(1.35);
    for (const arm of pet.body.arms) {
      const p = arm.paw.position;
      expect([p.x, p.y, p.z].map((v) => +v.toFixed(3))).toEqual([+(0.025 * arm.side).toFixed(3), 0.982, 0.285]);
    }
  });

  it('shrinks the shadow while hopping and shows a forearm for a paw on the cheek', () => {
    const pet = buildRig(config());
    pet.rig.position.y = 0.5;
    pet.pose({ cheekL: 1 });
    expect(pet.shadow.scale.x).toBeCloseTo(1 / 1.3);
    expect(pet.body.arms[0].forearm.visible).toBe(true);
    expect(pet.body.arms[1].forearm.visible).toBe(false);
  });

  it('builds the cup on the first sip and lets it grow in while sipping', () => {
    const pet = buildRig(config());
    pet.pose({});
    expect(pet.props.has('cup')).toBe(false);
    pet.pose({ sip: 1 });
    for (let i = 0; i < 20; i++) pet.tickFx(1 / 30);
    expect(pet.props.get('cup')!.visible).toBe(true);
  });
});

describe('accessories, props and costume', () => {
  it('builds nothing before first use', () => {
    const pet = buildRig(config());
    expect(pet.props.size).toBe(0);
    let names = 0;
    pet.root.traverse((o) => (names += ACCESSORY_NAMES.includes(o.name) && o.name !== 'bow' ? 1 : 0));
    expect(names).toBe(0);
    expect(pet.root.getObjectByName('Dragon costume crown')).toBeUndefined();
    pet.wearDragon(true);
    expect(pet.root.getObjectByName('Dragon costume crown')!.visible).toBe(true);
    expect(pet.antenna.visible).toBe(false);
    pet.wearDragon(false);
    expect(pet.antenna.visible).toBe(true);
  });

  it('wears exactly the named accessories and ignores unknown names', () => {
    const pet = buildRig(config());
    pet.wear(['crown', 'nonsense', 'scarf']);
    expect(pet.wearing).toEqual(['crown', 'scarf']);
    pet.wear(['halo']);
    expect(pet.root.getObjectByName('crown')!.visible).toBe(false);
    expect(pet.root.getObjectByName('halo')!.visible).toBe(true);
    expect(pet.root.getObjectByName('bow')!.visible).toBe(false);
  });

  it('ignores unknown props, and builds a requested prop hidden and off', () => {
    const pet = buildRig(config());
    pet.show('nonsense');
    expect(pet.prop('nonsense')).toBeNull();
    expect(pet.props.size).toBe(0);
    const atlas = pet.prop('atlas')!;
    expect(atlas.visible).toBe(false);
    expect(atlas.on).toBe(false);
    pet.show('letter', false);
    expect(pet.props.has('letter')).toBe(false);
  });

  it('grows a prop in, shrinks it at rate 16 until 0.03, and grows back from where it is', () => {
    const pet = buildRig(config());
    pet.show('heart');
    for (let i = 0; i < 60; i++) pet.tickFx(1 / 30);
    const heart = pet.props.get('heart')!;
    expect(heart.scale.x).toBeCloseTo(1, 2);
    const full = heart.scale.x;
    pet.show('heart', false);
    pet.tickFx(0.1);
    expect(heart.scale.x).toBeCloseTo(full * Math.exp(-1.6), 5);
    expect(heart.visible).toBe(true);
    const mid = heart.scale.x;
    pet.show('heart', true);
    pet.tickFx(1 / 60);
    expect(heart.scale.x).toBeGreaterThan(mid);
    pet.show('heart', false);
    for (let i = 0; i < 60; i++) pet.tickFx(1 / 30);
    expect(heart.visible).toBe(false);
    expect(pet.tickFx(1 / 30)).toBe(false);
  });

  it('holds a gift prop, or any other emoji on a sprite, and puts both away with nothing', () => {
    const pet = buildRig(config());
    pet.hold('🌸');
    for (let i = 0; i < 30; i++) pet.tickFx(1 / 30);
    expect(pet.props.get('flower')!.visible).toBe(true);
    pet.hold('🎈');
    for (let i = 0; i < 30; i++) pet.tickFx(1 / 30);
    const sprite = pet.root.getObjectByName('held emoji')!;
    expect(sprite.visible).toBe(true);
    expect(pet.props.get('flower')!.visible).toBe(false);
    pet.hold(null);
    for (let i = 0; i < 30; i++) pet.tickFx(1 / 30);
    expect(sprite.visible).toBe(false);
    pet.hold('☕\uFE0F');
    expect(pet.props.get('coffee')!.on).toBe(true);
    // Not text: refused quietly, the coffee stays.
    for (const odd of [{}, 7, ['🎈'], true]) expect(() => pet.hold(odd)).not.toThrow();
    expect(pet.props.get('coffee')!.on).toBe(true);
  });

  it('keeps a landed butterfly on the sprout as the head moves, wings open under reduced motion', () => {
    const pet = buildRig(config());
    const scene = new Scene();
    scene.add(pet.root);
    pet.show('butterfly');
    const fly = pet.props.get('butterfly')!;
    fly.landed = true;
    pet.headPivot.rotation.z = 0.3;
    for (let i = 0; i < 120; i++) pet.tickFx(1 / 30, true);
    const sit = pet.antenna.localToWorld(new Vector3(0.135, 0.535, 0.037));
    expect(fly.position.distanceTo(sit)).toBeLessThan(0.01);
    expect(Math.abs(fly.wings![1].rotation.y)).toBeCloseTo(0.29);
  });

  it('fills the jar and holds it', () => {
    const pet = buildRig(config());
    pet.showJar({ kiss: 3, pat: 100 });
    const jar = pet.props.get('jar')!;
    let pieces = 0;
    jar.traverse((o) => (pieces += o instanceof InstancedMesh ? o.count : 0));
    expect(pieces).toBe(60);
    for (let i = 0; i < 40; i++) pet.tickFx(1 / 30);
    expect(jar.visible).toBe(true);
  });
});

/** A canvas that draws nothing, so pictures can be made in Node. */
const blankCanvas: CanvasFactory = (width, height) => {
  const ctx = new Proxy({}, { get: (_t, k) => (k === 'createLinearGradient' || k === 'createRadialGradient' ? () => ({ addColorStop() {} }) : () => undefined) });
  return { width, height, getContext: () => ctx } as unknown as HTMLCanvasElement;
};

describe('held emoji pictures', () => {
  it('are cached per emoji up to a bound, keeping the one in the paw', () => {
    const pet = buildRig(config(), { canvas: blankCanvas });
    const sprite = () => pet.root.getObjectByName('held emoji') as Sprite;
    pet.hold('🎈');
    const first = sprite().material.map!;
    pet.hold('🎁');
    pet.hold('🎈');
    expect(sprite().material.map).toBe(first);
    const freed: Texture[] = [];
    const made: Texture[] = [];
    for (let i = 0; i < EMOJI_CACHE_MAX * 3; i++) {
      pet.hold(String.fromCodePoint(0x1f600 + i));
      const t = sprite().material.map!;
      made.push(t);
      t.addEventListener('dispose', () => freed.push(t));
    }
    expect(freed.length).toBeGreaterThanOrEqual(made.length - EMOJI_CACHE_MAX);
    expect(freed).not.toContain(sprite().material.map);
  });
});

describe('dispose', () => {
  it('frees every geometry, material and texture, including everything built later', () => {
    const scene = new Scene();
    const pet = buildRig(config((c) => ((c.look.tail = true), (c.look.ears = 'bunny'))));
    scene.add(pet.root);
    pet.wear([...ACCESSORY_NAMES]);
    for (const name of PROP_NAMES) pet.show(name);
    pet.hold('🎈');
    pet.wearDragon(true);
    pet.pose({ sip: 1, cheekL: 1 });
    for (let i = 0; i < 5; i++) pet.tickFx(1 / 30);
    const all = resources(pet.root);
    expect(all.size).toBeGreaterThan(100);
    const freed = new Set<unknown>();
    for (const r of all) r.addEventListener('dispose', () => freed.add(r));
    pet.dispose();
    const left = [...all].filter((r) => !freed.has(r)).map((r) => (r as { type?: string; name?: string }).type);
    expect(left).toEqual([]);
    expect(pet.root.parent).toBeNull();
    expect(scene.children).not.toContain(pet.root);
  });
});
