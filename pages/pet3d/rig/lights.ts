import { DirectionalLight, HemisphereLight, Object3D } from 'three';

/**
 * The desk's three lights: a warm key from the upper left front, a cool rim
 * from behind on the right, and a soft lilac sky light. Both directional
 * lights aim at the origin (their default target), where the pet stands.
 */
export function applyLights(scene: Object3D): void {
  const key = new DirectionalLight(0xfff3e7, 1.75);
  key.position.set(-4, 6, 5);
  const rim = new DirectionalLight(0xc4e6ff, 1.84);
  rim.position.set(4, 1.5, -5);
  const sky = new HemisphereLight(0xfffaff, 0xe3c7ff, 1.48);
  key.name = 'key light';
  rim.name = 'rim light';
  sky.name = 'sky light';
  scene.add(key, rim, sky);
}
