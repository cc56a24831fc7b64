import { BoxGeometry, CanvasTexture, Mesh, MeshStandardMaterial, PerspectiveCamera, Scene, Sprite, SpriteMaterial } from 'three';
import { describe, expect, it } from 'vitest';
import { createSceneChangeWatch } from './sceneChange';

// A 1-unit box seen from 10 units with a 30° field: 400 px tall means about
// 74.6 px per unit, so half a pixel is about 0.0067 units.
function world() {
  const scene = new Scene();
  const material = new MeshStandardMaterial({ color: 0x8866ff });
  const box = new Mesh(new BoxGeometry(1, 1, 1), material);
  scene.add(box);
  const camera = new PerspectiveCamera(30, 1, 0.1, 100);
  camera.position.set(0, 0, 10);
  const watch = createSceneChangeWatch();
  const check = () => watch.differs(scene, camera, 400);
  expect(check()).toBe(true); // nothing drawn yet
  watch.drawn();
  return { scene, box, material, camera, watch, check };
}

describe('scene change watch', () => {
  it('counts movements from the last drawn frame in screen pixels', () => {
    const w = world();
    expect(w.check()).toBe(false);
    w.box.position.x = 0.004;
    expect(w.check()).toBe(false);
    // Small steps add up against the frame on screen, not the last one checked.
    w.box.position.x = 0.008;
    expect(w.check()).toBe(true);
    w.watch.drawn();
    expect(w.check()).toBe(false);
    // A turn shows at the box's corners: 0.003 rad at a radius of 0.87 is about 0.2 px.
    w.box.rotation.y = 0.003;
    expect(w.check()).toBe(false);
    w.box.rotation.y = 0.02;
    expect(w.check()).toBe(true);
  });

  it('weighs a move as the camera sees it: across and up at the depth of the part, not toward the eye', () => {
    const w = world();
    // A flat card facing the camera: turning it about y moves its edges toward the eye, hardly across.
    w.box.geometry = new BoxGeometry(1, 1, 0.01);
    w.watch.reset();
    w.check();
    w.watch.drawn();
    w.box.rotation.y = 0.05;
    expect(w.check()).toBe(false);
    w.box.position.z = 0.05;
    expect(w.check()).toBe(false);
    // Turned in the picture's plane by 0.02 rad its corners go 0.014 units, about 1 px.
    w.box.rotation.set(0, 0, 0.02);
    w.box.position.z = 0;
    expect(w.check()).toBe(true);
    expect(w.watch.why).toContain('turn');
    // Nearer the camera the same move looks bigger.
    w.watch.drawn();
    w.box.position.z = 5;
    w.watch.drawn();
    w.box.position.x = 0.005; // 0.37 px at 10 units, twice that at 5
    expect(w.check()).toBe(true);
  });

  it.each([
    ['a colour', (w: ReturnType<typeof world>) => w.material.color.setHex(0x8866fd)],
    ['opacity', (w: ReturnType<typeof world>) => (w.material.opacity = 0.9)],
    ['a hidden part', (w: ReturnType<typeof world>) => (w.box.visible = false)],
    ['a camera move', (w: ReturnType<typeof world>) => (w.camera.position.z = 9.9)],
    ['a new part', (w: ReturnType<typeof world>) => w.scene.add(new Mesh(new BoxGeometry(0.1, 0.1, 0.1), w.material))],
  ])('sees %s', (_what, change) => {
    const w = world();
    change(w);
    expect(w.check()).toBe(true);
  });

  it('sees a texture redrawn (the face screen) and forgets the reference on reset', () => {
    const w = world();
    const face = new CanvasTexture({ width: 4, height: 4 } as unknown as HTMLCanvasElement);
    w.material.map = face;
    w.material.needsUpdate = true;
    expect(w.check()).toBe(true);
    w.watch.drawn();
    expect(w.check()).toBe(false);
    face.needsUpdate = true;
    expect(w.check()).toBe(true);
    w.watch.drawn();
    w.watch.reset();
    expect(w.check()).toBe(true);
  });
});

describe('scene change watch: sprites', () => {
  it('tells a change of sprites alone, which leaves the meshes as drawn', () => {
    const w = world();
    const z = new Sprite(new SpriteMaterial());
    z.position.set(0, 1, 0);
    // A symbol appearing before the box in scene order leaves the box's reference alone.
    w.scene.children.unshift(z);
    z.parent = w.scene;
    expect(w.check()).toBe(true);
    expect(w.watch.spritesOnly).toBe(true);
    w.watch.drawn(true);
    z.position.y = 1.1;
    z.material.opacity = 0.5;
    expect(w.check()).toBe(true);
    expect(w.watch.spritesOnly).toBe(true);
    w.watch.drawn(true);
    expect(w.check()).toBe(false);
    z.material.rotation = 0.1; // a symbol's wobble is its material's
    expect(w.check()).toBe(true);
    w.watch.drawn(true);
    // Drawing sprites only keeps the box's small moves adding up against its picture on screen.
    w.box.position.x = 0.004;
    expect(w.check()).toBe(false);
    w.watch.drawn(true);
    w.box.position.x = 0.008;
    expect(w.check()).toBe(true);
    expect(w.watch.spritesOnly).toBe(false);
    z.visible = false;
    w.watch.explain = true;
    expect(w.check()).toBe(true);
    expect(w.watch.spritesOnly).toBe(false);
    expect(w.watch.why).toMatch(/move.*sprites/);
  });
});

describe('scene change watch with a judged texture', () => {
  it('asks the judge instead of the texture version, and tells it what went on screen', () => {
    const w = world();
    const face = new CanvasTexture({ width: 4, height: 4 } as unknown as HTMLCanvasElement);
    w.material.map = face;
    let visible = false;
    let drawn = 0;
    w.watch.judge(face, { differs: () => visible, drawn: () => drawn++ });
    expect(w.check()).toBe(true); // a new judge forgets the reference
    w.watch.drawn();
    expect(drawn).toBe(1);
    face.needsUpdate = true;
    expect(w.check()).toBe(false);
    visible = true;
    expect(w.check()).toBe(true);
    expect(w.watch.why).toContain('picture');
    w.watch.judge(face, null);
    w.watch.drawn();
    face.needsUpdate = true;
    expect(w.check()).toBe(true);
  });
});
