import type { Object3D, PerspectiveCamera } from 'three';
import { applyLights, buildRig, deskCamera, expressionsDev, expressionsDevOptions, expressionsFx, faceTexture, type Pet } from '../../pet3d';
import { defaultConfig } from '../../shared';
import type { DevOptions } from './devOptions';

/** The desk's lights and camera, as the pet window sets them up. */
export function deskScene(scene: Object3D): PerspectiveCamera {
  applyLights(scene);
  return deskCamera();
}

export interface DevPet {
  pet: Pet;
  /** Advances the pet's own animation by dt seconds at time t (seconds). */
  step(t: number, dt: number): void;
  dispose(): void;
}

/**
 * The default pet, dressed and posed as the options ask. Other features add
 * their options here: read them from `o`, apply them in `step`.
 */
export function devPet(o: DevOptions, simplified: boolean): DevPet {
  const cfg = defaultConfig();
  cfg.lite = o.lite;
  const pet = buildRig(cfg, { simplified, face: (colors, look, s) => faceTexture(colors, look, s), fx: (parts) => expressionsFx(parts) });
  if (o.outfit.length > 0) pet.wear(o.outfit);
  // mood, clip (held with at=), screen/data, badge, emit, fire, gx/gy, still, reduce
  const expressions = expressionsDev(pet, expressionsDevOptions(typeof location === 'undefined' ? '' : location.search));
  return {
    pet,
    step: (t, dt) => expressions.step(t, dt),
    dispose: () => pet.dispose(),
  };
}
