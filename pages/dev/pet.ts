import type { Object3D, PerspectiveCamera } from 'three';
import {
  applyLights,
  buildRig,
  deskCamera,
  expressionsDev,
  expressionsDevOptions,
  expressionsFx,
  faceTexture,
  rigDev,
  rigDevOptions,
  type Pet,
} from '../pet3d';
import { defaultConfig, normaliseConfig } from '../shared';
import type { DevOptions } from './options';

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
 * The default pet with its face and expressions, dressed and posed as the
 * query asks. Each feature reads its own options from the query: the rig's
 * (props, held gifts, costume, outfit of the moment) and the expressions'
 * (mood, clip, face screens, badges, symbols) come from pet3d.
 */
export function devPet(o: DevOptions, query: string, simplified: boolean): DevPet {
  const base = defaultConfig();
  const cfg = normaliseConfig({
    ...base,
    lite: o.lite,
    look: { ...base.look, ...o.config.look },
    colors: { ...base.colors, ...o.config.colors },
  });
  const pet = buildRig(cfg, { simplified, face: (colors, look, s) => faceTexture(colors, look, s), fx: (parts) => expressionsFx(parts) });
  const worn = rigDev(pet, cfg, rigDevOptions(query));
  if (o.outfit.length > 0) pet.wear([...worn, ...o.outfit]);
  const expressions = expressionsDev(pet, expressionsDevOptions(query));
  return {
    pet,
    // The expressions' frame ends with pet.tickFx, which moves symbols and props alike.
    step: (t, dt) => expressions.step(t, dt),
    dispose: () => pet.dispose(),
  };
}
