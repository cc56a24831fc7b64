import { Scene } from 'three';
import { describe, expect, it } from 'vitest';
import { createSoftwareRaster, type SoftwareRaster, type TexturePixels } from '../../render/softwareRaster';
import { defaultConfig } from '../../shared';
import { ACCESSORY_NAMES } from '../props/accessories';
import { applyPoseFrame, createPoseFrame, newPoseInput, newPoseMotion, posePet, type PoseInput } from '../expressions/posePipeline';
import { buildRig, type Pet } from '../rig';
import { deskCamera } from './deskCamera';
import { newPose } from './poseRecord';
import type { CanvasFactory } from './kit';

/** A canvas that draws nothing, so the rig's pictures can be made in Node. */
const blankCanvas: CanvasFactory = (width, height) => {
  const ctx = new Proxy({}, { get: (_t, k) => (k === 'createLinearGradient' || k === 'createRadialGradient' ? () => ({ addColorStop() {} }) : () => undefined) });
  return { width, height, getContext: () => ctx } as unknown as HTMLCanvasElement;
};

// Every picture reads as fine stripes and rings, so a face screen whose texels slid would show it.
const PATTERN: TexturePixels = (() => {
  const size = 128;
  const data = new Uint8ClampedArray(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const o = (y * size + x) * 4;
      const ring = Math.hypot(x - 64, y - 64) % 16 < 8;
      data.set([x * 2, ring ? 230 : 40, (y * 5) % 256, 255], o);
    }
  }
  return { data, width: size, height: size };
})();

const still = () => 0.5;

const POSES: Record<string, Partial<PoseInput>> = {
  settled: {},
  asleep: { asleep: true, lie: 1, sit: 0.4, mood: 'sleepy' },
  walking: { bob: 0.05, stepL: 0.8, stepR: -0.8, fwdL: 0.5, fwdR: -0.5, swayExtra: 0.06, facing: 0.5, armL: 0.5, armR: 0.1 },
};

function posed(pet: Pet, input: Partial<PoseInput>): void {
  const m = newPoseMotion();
  const f = createPoseFrame();
  const i = { ...newPoseInput(), ...input, dt: 1 / 10 };
  for (let k = 0; k < 30; k++) {
    i.time = k / 10;
    posePet(m, newPose(), i, f, still);
    applyPoseFrame(pet, f, i.dt, i.time, false);
  }
}

/** The pet drawn on a fresh raster at the desk's size; and the triangles it drew. */
function draw(scene: Scene): { raster: SoftwareRaster; triangles: number } {
  const raster = createSoftwareRaster(() => PATTERN);
  raster.setSize(280, 330);
  raster.render(scene, deskCamera(280 / 330));
  return { raster, triangles: raster.triangles };
}

function compare(a: SoftwareRaster, b: SoftwareRaster): { iou: number; colour: number } {
  let both = 0;
  let either = 0;
  let diff = 0;
  for (let p = 0; p < a.width * a.height; p++) {
    const inA = a.color[p * 4 + 3]! > 0;
    const inB = b.color[p * 4 + 3]! > 0;
    if (inA && inB) both++;
    if (!inA && !inB) continue;
    either++;
    for (let c = 0; c < 3; c++) diff += Math.abs(a.color[p * 4 + c]! - b.color[p * 4 + c]!) / 3;
  }
  return { iou: both / either, colour: diff / either };
}

describe('the software tier draws the refined rig as it draws the full one', () => {
  it.each(Object.keys(POSES))('%s, at the desk size, with far fewer triangles', (name) => {
    const pet = buildRig(defaultConfig(), { simplified: true, canvas: blankCanvas });
    const scene = new Scene();
    scene.add(pet.root);
    posed(pet, POSES[name]!);
    const full = draw(scene);
    pet.refine();
    const refined = draw(scene);
    const { iou, colour } = compare(full.raster, refined.raster);
    expect(iou).toBeGreaterThanOrEqual(0.98);
    expect(colour).toBeLessThanOrEqual(6);
    expect(refined.triangles).toBeLessThan(full.triangles * 0.5);
    pet.dispose();
  });
});

describe('refining', () => {
  const drawn = (pet: Pet) => {
    const scene = new Scene();
    scene.add(pet.root);
    return draw(scene).triangles;
  };

  it('simplifies each shape once, and the parts put on later as they come', () => {
    const pet = buildRig(defaultConfig(), { simplified: true, canvas: blankCanvas });
    pet.refine();
    const bare = drawn(pet);
    pet.refine();
    expect(drawn(pet)).toBe(bare);
    pet.wear(ACCESSORY_NAMES);
    const full = buildRig(defaultConfig(), { simplified: true, canvas: blankCanvas });
    full.wear(ACCESSORY_NAMES);
    expect(drawn(pet)).toBeLessThan(drawn(full) * 0.6);
    pet.dispose();
    full.dispose();
  });

  it('does nothing for a rig drawn on the GPU', () => {
    const pet = buildRig(defaultConfig(), { canvas: blankCanvas });
    const before = drawn(pet);
    pet.refine();
    expect(drawn(pet)).toBe(before);
    pet.dispose();
  });
});
