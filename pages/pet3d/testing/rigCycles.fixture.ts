// Browser-test fixture: builds, draws and disposes rigs on a real WebGL
// renderer so the test can read what the GPU still holds. Not part of the
// page build (nothing there imports it).
import { Scene, WebGLRenderer } from 'three';
import { defaultConfig } from '../../shared';
import { ACCESSORY_NAMES } from '../props/accessories';
import { deskCamera } from '../rig/deskCamera';
import { applyLights } from '../rig/lights';
import { PROP_NAMES } from '../props/builders';
import { buildRig } from '../rig';

export interface RigMemory {
  geometries: number;
  textures: number;
  /** Shader programs still in use (each is released with its last material). */
  programs: number;
}

export function rigCycles(cycles: number): { before: RigMemory; during: RigMemory; after: RigMemory } {
  const canvas = document.createElement('canvas');
  canvas.width = 280;
  canvas.height = 330;
  document.body.appendChild(canvas);
  const renderer = new WebGLRenderer({ canvas, alpha: true });
  const scene = new Scene();
  applyLights(scene);
  const camera = deskCamera();
  const memory = (): RigMemory => ({ ...renderer.info.memory, programs: renderer.info.programs?.length ?? 0 });
  // three.js keeps one geometry for all sprites once the first is drawn; a
  // first cycle takes that out of the comparison.
  let before = memory();
  let during = before;
  for (let i = 0; i <= cycles; i++) {
    if (i === 1) before = memory();
    const cfg = defaultConfig();
    cfg.look.tail = i % 2 === 1;
    cfg.lite = i % 3 === 2;
    const pet = buildRig(cfg);
    scene.add(pet.root);
    pet.wear(ACCESSORY_NAMES);
    for (const name of PROP_NAMES) pet.show(name);
    pet.hold(`${String.fromCodePoint(0x1f600 + i)}`);
    pet.wearDragon(true);
    pet.chest('loved', '#ff7fae');
    pet.emit('heart');
    pet.emit('steam');
    pet.showJar({ kiss: 4, pat: 30 });
    pet.pose({ sip: 1 });
    for (let k = 0; k < 3; k++) pet.tickFx(1 / 30);
    pet.face.set('happy', 1, 0, 0, 0);
    renderer.render(scene, camera);
    during = memory();
    pet.dispose();
  }
  renderer.render(scene, camera);
  const after = memory();
  renderer.dispose();
  canvas.remove();
  return { before, during, after };
}

export type Extra = { kind: 'wear' | 'show' | 'dragon'; name: string };

/**
 * For each accessory, prop and the costume, how many pixels of the drawn pet
 * change when it is put on (against the bare pet in the same pose). A piece
 * hidden inside the body or placed out of the picture changes nothing.
 */
export function visibleChanges(extras: Extra[]): Record<string, number> {
  const w = 280;
  const h = 330;
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const renderer = new WebGLRenderer({ canvas, alpha: true, preserveDrawingBuffer: true });
  renderer.setClearColor(0x000000, 0);
  const camera = deskCamera(w / h);
  const gl = renderer.getContext();
  const draw = (extra: Extra | null): Uint8Array => {
    const scene = new Scene();
    applyLights(scene);
    const cfg = defaultConfig();
    cfg.look.mark = false;
    const pet = buildRig(cfg);
    scene.add(pet.root);
    if (extra?.kind === 'wear') pet.wear([extra.name]);
    if (extra?.kind === 'show') pet.show(extra.name);
    if (extra?.kind === 'dragon') pet.wearDragon(true);
    for (let i = 0; i < 60; i++) {
      pet.pose({});
      pet.tickFx(1 / 30);
    }
    renderer.render(scene, camera);
    const px = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, px);
    pet.dispose();
    return px;
  };
  const bare = draw(null);
  const out: Record<string, number> = {};
  for (const e of extras) {
    const px = draw(e);
    let changed = 0;
    for (let i = 0; i < px.length; i += 4) {
      const d = Math.max(Math.abs(px[i]! - bare[i]!), Math.abs(px[i + 1]! - bare[i + 1]!), Math.abs(px[i + 2]! - bare[i + 2]!), Math.abs(px[i + 3]! - bare[i + 3]!));
      if (d > 24) changed++;
    }
    out[`${e.kind} ${e.name}`] = changed;
  }
  renderer.dispose();
  return out;
}
