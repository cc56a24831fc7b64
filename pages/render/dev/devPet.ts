// STAND-IN, to be replaced by the rig from ../../pet3d once its index exports
// buildRig: a few primitives in the pet's colours, so the three tiers have
// something pet-shaped to draw.
import {
  CanvasTexture,
  DirectionalLight,
  Group,
  HemisphereLight,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  PerspectiveCamera,
  SphereGeometry,
  SRGBColorSpace,
  Sprite,
  SpriteMaterial,
  type Object3D,
} from 'three';
import type { DevOptions } from './devOptions';

export interface DevPet {
  root: Group;
  /** The body: the development view turns it. */
  rig: Group;
  /** Advances the pet's own animation by dt seconds at time t. */
  step(t: number, dt: number): void;
  dispose(): void;
}

export function deskScene(scene: Object3D): PerspectiveCamera {
  const key = new DirectionalLight(0xfff3e7, 1.75);
  key.position.set(-4, 6, 5);
  const rim = new DirectionalLight(0xc4e6ff, 1.84);
  rim.position.set(4, 1.5, -5);
  scene.add(key, rim, new HemisphereLight(0xfffaff, 0xe3c7ff, 1.48));
  const cam = new PerspectiveCamera(28, 280 / 330, 0.1, 50);
  cam.position.set(0, 2.7, 9);
  cam.lookAt(0, 2.1, 0);
  return cam;
}

export function devPet(_o: DevOptions, _simplified: boolean): DevPet {
  const root = new Group();
  const rig = new Group();
  root.add(rig);
  const body = new MeshStandardMaterial({ color: '#b7a3ee', roughness: 0.39 });
  const sphere = new SphereGeometry(1, 32, 20);
  const torso = new Mesh(sphere, body);
  torso.position.y = 0.55;
  torso.scale.set(0.52, 0.49, 0.43);
  const head = new Mesh(sphere, body);
  head.position.y = 1.65;
  head.scale.set(1.04, 0.8, 0.89);
  const face = document.createElement('canvas');
  face.width = 64;
  face.height = 40;
  const g = face.getContext('2d');
  if (g) {
    g.fillStyle = '#0c0a14';
    g.fillRect(0, 0, 64, 40);
    g.fillStyle = '#f6f4ff';
    g.fillRect(16, 12, 8, 12);
    g.fillRect(40, 12, 8, 12);
  }
  const tex = new CanvasTexture(face);
  tex.colorSpace = SRGBColorSpace;
  const screen = new Mesh(new SphereGeometry(1, 24, 14, -0.9, 1.8, 1.0, 1.1), new MeshBasicMaterial({ map: tex }));
  screen.position.y = 1.65;
  screen.scale.set(1.055, 0.81, 0.9);
  screen.rotation.y = Math.PI / 2 + 0.9;
  const arm = new Mesh(new SphereGeometry(1, 14, 9), new MeshStandardMaterial({ color: '#ff81ac' }));
  arm.position.set(0.5, 0.5, 0.1);
  arm.scale.setScalar(0.17);
  const mirrored = arm.clone();
  mirrored.position.x = -0.5;
  mirrored.scale.x = -0.17;
  const glow = new Sprite(new SpriteMaterial({ map: tex, color: '#ffd35e', transparent: true, opacity: 0.6, depthWrite: false }));
  glow.position.set(0, 0.6, 0.5);
  glow.scale.setScalar(0.5);
  rig.add(torso, head, screen, arm, mirrored, glow);
  return {
    root,
    rig,
    step() {},
    dispose() {
      sphere.dispose();
      tex.dispose();
      root.removeFromParent();
    },
  };
}
