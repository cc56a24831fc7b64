import {
  BoxGeometry,
  BufferAttribute,
  BufferGeometry,
  InterleavedBuffer,
  InterleavedBufferAttribute,
  Color,
  DataTexture,
  DoubleSide,
  InstancedMesh,
  Matrix4,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  PerspectiveCamera,
  PlaneGeometry,
  RGBAFormat,
  Scene,
  SphereGeometry,
  Sprite,
  SpriteMaterial,
} from 'three';
import { describe, expect, it } from 'vitest';
import { createSoftwareRaster, type SoftwareRaster } from './softwareRaster';
import { srgbIndex, srgbTable } from './srgbTable';

const noPictures = () => null;

function setup(w = 64, h = 64) {
  const raster = createSoftwareRaster(noPictures);
  // a 64 x 64 CSS size at scale 1.25 gives an 80 x 80 buffer
  raster.setSize(w, h);
  const scene = new Scene();
  const camera = new PerspectiveCamera(28, w / h, 0.1, 50);
  camera.position.set(0, 0, 5);
  camera.lookAt(0, 0, 0);
  return { raster, scene, camera };
}

function pixel(r: SoftwareRaster, x: number, y: number): number[] {
  const i = (y * r.width + x) * 4;
  return Array.from(r.color.subarray(i, i + 4));
}

function coverage(r: SoftwareRaster): number {
  let n = 0;
  for (let i = 3; i < r.color.length; i += 4) if (r.color[i]! > 0) n++;
  return n;
}

function texture(rows: number[][], width: number, flipY = false): DataTexture {
  const t = new DataTexture(new Uint8Array(rows.flat()), width, rows.flat().length / 4 / width, RGBAFormat);
  t.flipY = flipY;
  t.needsUpdate = true;
  return t;
}

describe('software raster: buffers', () => {
  it('reallocates only when the pixel size changes', () => {
    const r = createSoftwareRaster(noPictures);
    expect(r.render(new Scene(), new PerspectiveCamera())).toBe(false); // no size yet
    expect(r.setSize(280, 330)).toBe(true);
    expect([r.width, r.height, r.color.length, r.depth.length]).toEqual([350, 413, 350 * 413 * 4, 350 * 413]);
    expect(r.setSize(280, 330)).toBe(false);
    for (const [w, h] of [[0, 330], [280, 0], [-5, 330], [NaN, 330], [280, Infinity]]) expect(r.setSize(w!, h!)).toBe(false);
    expect([r.width, r.height]).toEqual([350, 413]);
    expect(r.setQuality(true)).toBe(true);
    expect([r.width, r.height]).toEqual([210, 248]);
    expect(r.setSize(560, 660)).toBe(true);
    expect([r.width, r.height]).toEqual([212, 250]);
    r.setQuality(false);
    expect([r.width, r.height]).toEqual([367, 432]);
  });
});

describe('software raster: meshes', () => {
  it('clears to transparent black and draws an unlit colour exactly, centred on the pixel grid', () => {
    const { raster, scene, camera } = setup();
    const box = new Mesh(new BoxGeometry(0.5, 0.5, 0.5), new MeshBasicMaterial({ color: 0xff8000 }));
    scene.add(box);
    raster.render(scene, camera);
    expect(pixel(raster, 0, 0)).toEqual([0, 0, 0, 0]);
    // #ff8000 is sRGB; the table brings the linear value back to within a step
    const [r, g, b, a] = pixel(raster, 40, 40);
    expect([r, b, a]).toEqual([255, 0, 255]);
    expect(Math.abs(g! - 128)).toBeLessThanOrEqual(1);
    // an even-sized buffer and a centred box: coverage is mirror-symmetric
    for (let y = 0; y < raster.height; y++) {
      for (let x = 0; x < raster.width; x++) {
        expect(pixel(raster, x, y)[3]).toBe(pixel(raster, raster.width - 1 - x, y)[3]);
      }
    }
  });

  it('shows a mirrored mesh with the same faces as its twin', () => {
    // Open hemisphere facing the camera: seen from the wrong side it would
    // show its far inside (greater depth) or nothing at all.
    const geometry = new SphereGeometry(0.6, 24, 12, 0, Math.PI);
    geometry.rotateY(-Math.PI / 2);
    geometry.translate(0.25, 0.1, 0);
    const material = new MeshStandardMaterial({ color: 0x88aaff });
    const twin = setup();
    twin.scene.add(new Mesh(geometry, material));
    twin.raster.render(twin.scene, twin.camera);
    const mirror = setup();
    const m = new Mesh(geometry, material);
    m.scale.x = -1;
    mirror.scene.add(m);
    mirror.raster.render(mirror.scene, mirror.camera);

    const w = twin.raster.width;
    expect(coverage(mirror.raster)).toBe(coverage(twin.raster));
    expect(coverage(twin.raster)).toBeGreaterThan(200);
    let worst = 0;
    for (let y = 0; y < twin.raster.height; y++) {
      for (let x = 0; x < w; x++) {
        const a = twin.raster.depth[y * w + x]!;
        const b = mirror.raster.depth[y * w + (w - 1 - x)]!;
        if (a === Infinity || b === Infinity) expect(a).toBe(b);
        else worst = Math.max(worst, Math.abs(a - b));
      }
    }
    expect(worst).toBeLessThan(1e-4);
  });

  it('leaves no pinholes along the shared edges of a finely cut mesh', () => {
    const { raster, scene, camera } = setup(280, 330);
    const ball = new Mesh(new SphereGeometry(1.1, 64, 40), new MeshStandardMaterial());
    ball.rotation.set(0.3, 0.7, 0.1);
    scene.add(ball);
    camera.aspect = 280 / 330;
    camera.updateProjectionMatrix();
    raster.render(scene, camera);
    const w = raster.width;
    const a = (x: number, y: number) => raster.color[(y * w + x) * 4 + 3]!;
    let holes = 0;
    for (let y = 1; y < raster.height - 1; y++) {
      for (let x = 1; x < w - 1; x++) {
        if (a(x, y) === 0 && a(x - 1, y) && a(x + 1, y) && a(x, y - 1) && a(x, y + 1)) holes++;
      }
    }
    expect(coverage(raster)).toBeGreaterThan(20000);
    expect(holes).toBe(0);
  });

  it('culls back faces unless the material is double sided', () => {
    const { raster, scene, camera } = setup();
    const plane = new Mesh(new PlaneGeometry(1, 1), new MeshBasicMaterial());
    plane.rotation.y = Math.PI; // back to the camera
    scene.add(plane);
    raster.render(scene, camera);
    expect(coverage(raster)).toBe(0);
    (plane.material as MeshBasicMaterial).side = DoubleSide;
    raster.render(scene, camera);
    expect(coverage(raster)).toBeGreaterThan(100);
  });

  it('lights standard materials from fixed coefficients on world normals, plus emissive', () => {
    const { raster, scene, camera } = setup();
    // a plane turned to face up shows its normal (0, 1, 0) whatever the camera
    const up = new Mesh(new PlaneGeometry(4, 4), new MeshStandardMaterial({ color: 0xffffff, side: DoubleSide }));
    up.rotation.x = -Math.PI / 2;
    up.position.y = -0.5;
    camera.position.set(0, 3, 3);
    camera.lookAt(0, -0.5, 0);
    scene.add(up);
    raster.render(scene, camera);
    const table = srgbTable();
    const enc = (c: number) => table[srgbIndex(c)];
    const a = 0.68;
    const b = 0.22;
    const hl = 0.172 * Math.pow(0.417, 32);
    const mid = pixel(raster, 40, 40);
    expect(mid).toEqual([
      enc(0.41 + 0.044 + 0.605 * a + 0.306 * b + hl),
      enc(0.368 + 0.084 + 0.534 * a + 0.45 * b + hl),
      enc(0.502 + 0.49 * a + 0.64 * b + hl),
      255,
    ]);
    const mat = up.material as MeshStandardMaterial;
    mat.color.set(0x000000);
    mat.emissive.setRGB(0.5, 0, 0);
    mat.emissiveIntensity = 0.5;
    raster.render(scene, camera);
    expect(pixel(raster, 40, 40).slice(0, 3)).toEqual([enc(0.25 + hl), enc(hl), enc(hl)]);
  });

  it('draws transparent meshes by render order, stable, blending on encoded values', () => {
    const { raster, scene, camera } = setup();
    const red = new Mesh(new PlaneGeometry(1, 1), new MeshBasicMaterial({ color: 0xff0000, transparent: true, opacity: 0.5 }));
    const blue = new Mesh(new PlaneGeometry(1, 1), new MeshBasicMaterial({ color: 0x0000ff, transparent: true, opacity: 0.5 }));
    red.renderOrder = 2;
    blue.renderOrder = 1;
    for (const m of [red, blue]) m.material.depthWrite = false;
    scene.add(red, blue); // red first in the scene, drawn last
    raster.render(scene, camera);
    const [r, , b, a] = pixel(raster, 40, 40);
    // blue over nothing keeps blue at alpha 128; red over it: out = 0.5 + 0.5 * 128/255
    expect(a).toBe(192);
    expect(r).toBe(170);
    expect(b).toBe(85);
    red.renderOrder = 1; // same order: scene order decides, blue ends on top
    raster.render(scene, camera);
    expect(pixel(raster, 40, 40)[2]).toBe(170);
  });

  it('draws every instance of an instanced mesh with its own matrix and colour', () => {
    const { raster, scene, camera } = setup();
    const inst = new InstancedMesh(new BoxGeometry(0.3, 0.3, 0.3), new MeshBasicMaterial(), 2);
    inst.setMatrixAt(0, new Matrix4().makeTranslation(-0.5, 0, 0));
    inst.setMatrixAt(1, new Matrix4().makeTranslation(0.5, 0, 0));
    inst.setColorAt(0, new Color(1, 0, 0));
    inst.setColorAt(1, new Color(0, 1, 0));
    scene.add(inst);
    raster.render(scene, camera);
    const y = 40;
    const left = pixel(raster, 40 - 14, y);
    const right = pixel(raster, 40 + 13, y);
    expect(left).toEqual([255, 0, 0, 255]);
    expect(right).toEqual([0, 255, 0, 255]);
    expect(pixel(raster, 40, y)[3]).toBe(0);
  });

  it('draws interleaved and 16-bit indexed geometry, and follows its updates', () => {
    const { raster, scene, camera } = setup();
    // a quad as interleaved x, y, z, pad with a 16-bit index, left of centre
    const data = new Float32Array([-0.9, -0.3, 0, 0, -0.3, -0.3, 0, 0, -0.3, 0.3, 0, 0, -0.9, 0.3, 0, 0]);
    const buffer = new InterleavedBuffer(data, 4);
    const geometry = new BufferGeometry();
    geometry.setAttribute('position', new InterleavedBufferAttribute(buffer, 3, 0));
    geometry.setIndex(new BufferAttribute(new Uint16Array([0, 1, 2, 0, 2, 3]), 1));
    scene.add(new Mesh(geometry, new MeshBasicMaterial({ color: 0xffffff })));
    raster.render(scene, camera);
    const left = Math.round(raster.width * 0.3);
    const right = Math.round(raster.width * 0.7);
    const mid = raster.height >> 1;
    expect(pixel(raster, left, mid)[3]).toBe(255);
    expect(pixel(raster, right, mid)[3]).toBe(0);
    // moved to the right of centre: the next frame reads the new numbers
    for (let i = 0; i < data.length; i += 4) data[i] = -data[i]!;
    buffer.needsUpdate = true;
    // and the index turned to face the camera again after the mirror
    geometry.index!.array.set([0, 2, 1, 0, 3, 2]);
    geometry.index!.needsUpdate = true;
    raster.render(scene, camera);
    expect(pixel(raster, left, mid)[3]).toBe(0);
    expect(pixel(raster, right, mid)[3]).toBe(255);
  });
});

describe('software raster: textures', () => {
  it('samples the nearest texel the right way up, multiplies colour and alpha, and applies the alpha test', () => {
    const { raster, scene, camera } = setup();
    camera.position.z = 2; // the plane fills the view
    // data textures are uploaded unflipped: their first row is the bottom
    const tex = texture(
      [
        [255, 0, 0, 255, 0, 0, 255, 255], // bottom: red | blue
        [0, 255, 0, 255, 255, 255, 255, 60], // top: green | faint white
      ],
      2,
    );
    const mat = new MeshBasicMaterial({ map: tex, alphaTest: 0.4, transparent: true });
    scene.add(new Mesh(new PlaneGeometry(2, 2), mat));
    raster.render(scene, camera);
    expect(pixel(raster, 20, 60)).toEqual([255, 0, 0, 255]);
    expect(pixel(raster, 60, 60)).toEqual([0, 0, 255, 255]);
    expect(pixel(raster, 20, 20)).toEqual([0, 255, 0, 255]);
    expect(pixel(raster, 60, 20)).toEqual([0, 0, 0, 0]); // alpha 60/255 is under the test
    mat.alphaTest = 0;
    raster.render(scene, camera);
    expect(pixel(raster, 60, 20)).toEqual([255, 255, 255, 60]);
  });

  it('reads a picture once per texture version', () => {
    let reads = 0;
    const raster = createSoftwareRaster(() => {
      reads++;
      return { data: new Uint8ClampedArray([255, 255, 255, 255]), width: 1, height: 1 };
    });
    raster.setSize(32, 32);
    const picture = { width: 1, height: 1 }; // stands in for a canvas
    const tex = new DataTexture();
    tex.image = picture as never;
    tex.flipY = true;
    const scene = new Scene();
    scene.add(new Mesh(new PlaneGeometry(1, 1), new MeshBasicMaterial({ map: tex })));
    const camera = new PerspectiveCamera(28, 1, 0.1, 50);
    camera.position.z = 5;
    raster.render(scene, camera);
    raster.render(scene, camera);
    expect(reads).toBe(1);
    tex.needsUpdate = true;
    raster.render(scene, camera);
    expect(reads).toBe(2);
    expect(coverage(raster)).toBeGreaterThan(0);
  });
});

describe('software raster: sprites', () => {
  it('hands sprites to the 2D pass, dropping depth-tested ones hidden behind the body', () => {
    const { raster, scene, camera } = setup();
    scene.add(new Mesh(new BoxGeometry(1, 1, 1), new MeshBasicMaterial()));
    const pic = texture([[255, 255, 255, 255]], 1);
    const hidden = new Sprite(new SpriteMaterial({ map: pic }));
    hidden.position.z = -1;
    const particle = new Sprite(new SpriteMaterial({ map: pic, depthTest: false, color: 0xff0000, rotation: 0.3, opacity: 0.5 }));
    particle.position.z = -1;
    particle.scale.setScalar(2);
    const front = new Sprite(new SpriteMaterial({ map: pic }));
    front.position.set(0, 0, 1);
    scene.add(hidden, particle, front, new Sprite(new SpriteMaterial())); // the last has no picture
    raster.render(scene, camera);
    expect(raster.sprites.length).toBe(2);
    const [p, f] = raster.sprites;
    // centred: pixel position (x + 1) * width / 2
    expect(p!.x).toBeCloseTo(40, 6);
    expect(p!.y).toBeCloseTo(40, 6);
    expect(p!.tint).toEqual([255, 0, 0]);
    expect([p!.rotation, p!.opacity]).toEqual([0.3, 0.5]);
    expect(f!.tint).toBeNull();
    // s = -height * P / (2z); half = s * scale * 0.5
    const P = camera.projectionMatrix.elements[5]!;
    expect(p!.half).toBeCloseTo(((80 * P) / (2 * 6)) * 2 * 0.5, 6);
    expect(f!.half).toBeCloseTo(((80 * P) / (2 * 4)) * 0.5, 6);
  });

  it('places sprites again over the last picture, tested against its depth, without drawing the meshes', () => {
    const { raster, scene, camera } = setup();
    const box = new Mesh(new BoxGeometry(1, 1, 1), new MeshBasicMaterial());
    scene.add(box);
    const pic = texture([[255, 255, 255, 255]], 1);
    const z = new Sprite(new SpriteMaterial({ map: pic }));
    z.position.set(0, 0, 1);
    scene.add(z);
    expect(raster.renderSprites(scene, camera)).toBe(false); // no picture yet
    raster.render(scene, camera);
    const picture = raster.color.slice();
    box.position.x = 0.3; // a move the sprite pass must not draw
    z.position.set(0.5, 0, 1);
    expect(raster.renderSprites(scene, camera)).toBe(true);
    expect(raster.color).toEqual(picture);
    expect(raster.sprites.map((s) => s.x > 40)).toEqual([true]);
    z.position.set(0, 0, -1); // behind the box as last drawn
    raster.renderSprites(scene, camera);
    expect(raster.sprites).toEqual([]);
  });
});

describe('software raster: redrawing only what changed', () => {
  /** A few overlapping parts of every kind the pet has: lit, unlit, mirrored, textured and blended. */
  function parts() {
    const scene = new Scene();
    const body = new Mesh(new SphereGeometry(0.5, 20, 14), new MeshStandardMaterial({ color: 0x88aaff }));
    const arm = new Mesh(new BoxGeometry(0.3, 0.6, 0.3), new MeshStandardMaterial({ color: 0xffaa44, emissive: 0x220000 }));
    arm.scale.x = -1;
    const badge = new Mesh(new PlaneGeometry(0.4, 0.3), new MeshBasicMaterial({ color: 0x44ff88 }));
    badge.position.z = 0.55;
    const tex = texture([[255, 0, 0, 255, 0, 0, 255, 120], [0, 255, 0, 200, 255, 255, 255, 255]], 2);
    const glass = new Mesh(new PlaneGeometry(0.9, 0.5), new MeshBasicMaterial({ map: tex, transparent: true, opacity: 0.7, side: DoubleSide }));
    glass.position.set(0.2, -0.2, 0.3);
    glass.renderOrder = 2;
    const veil = new Mesh(new PlaneGeometry(0.6, 0.6), new MeshBasicMaterial({ color: 0xff00ff, transparent: true, opacity: 0.4, depthWrite: false }));
    veil.position.set(-0.3, 0.1, 0.4);
    veil.renderOrder = 1;
    scene.add(body, arm, badge, glass, veil);
    return { scene, body, arm, badge, glass, veil, tex };
  }

  // Each step changes the scene a little; the incremental picture must be the whole redraw's, to the byte.
  const steps: [string, (p: ReturnType<typeof parts>, i: number) => void][] = [
    ['nothing', () => {}],
    ['the arm moves across the body', (p, i) => p.arm.position.set(-0.9 + i * 0.35, 0.1 * i, 0.2)],
    ['the body turns', (p, i) => p.body.rotation.set(0.1 * i, 0.3 * i, 0)],
    ['the badge changes colour', (p, i) => p.badge.material.color.setHSL(i / 7, 0.8, 0.5)],
    ['the glass is redrawn', (p, i) => {
      p.tex.image.data[0] = (i * 40) & 255;
      p.tex.needsUpdate = true;
    }],
    ['the blended planes swap order', (p, i) => (p.veil.renderOrder = i % 2 ? 3 : 1)],
    ['the badge hides and shows', (p, i) => (p.badge.visible = i % 2 === 0)],
    ['the arm leaves the picture', (p, i) => p.arm.position.set(0.6 * i, 0, 0)],
    ['the veil goes from the scene and comes back', (p, i) => (i % 2 ? p.scene.remove(p.veil) : p.scene.add(p.veil))],
  ];

  it.each(steps)('matches a whole redraw, byte for byte, when %s', (_name, change) => {
    const live = setup();
    const p = parts();
    for (let i = 0; i < 6; i++) {
      change(p, i);
      live.raster.render(p.scene, live.camera);
      const fresh = setup();
      fresh.raster.render(p.scene, fresh.camera);
      expect(Buffer.from(live.raster.color).equals(Buffer.from(fresh.raster.color))).toBe(true);
      expect(Buffer.from(live.raster.depth.buffer).equals(Buffer.from(fresh.raster.depth.buffer))).toBe(true);
    }
  });

  it.each([
    ['wholly hidden', 0.5],
    ['showing a sliver at its edges', 0.6],
  ])('draws a part behind one drawn before it as a scene in the other order does, %s', (_name, half) => {
    const picture = (backFirst: boolean) => {
      const { raster, scene, camera } = setup();
      const front = new Mesh(new PlaneGeometry(1, 1), new MeshStandardMaterial({ color: 0x88aaff }));
      front.position.z = 0.5;
      const back = new Mesh(new PlaneGeometry(2 * half, 2 * half), new MeshBasicMaterial({ color: 0xff4400 }));
      scene.add(...(backFirst ? [back, front] : [front, back]));
      raster.render(scene, camera);
      return raster;
    };
    const later = picture(false);
    const first = picture(true);
    expect(Buffer.from(later.color).equals(Buffer.from(first.color))).toBe(true);
    expect(Buffer.from(later.depth.buffer).equals(Buffer.from(first.depth.buffer))).toBe(true);
    const orange = (r: SoftwareRaster) => r.color.filter((v, i) => i % 4 === 0 && v === 255).length;
    expect(orange(later) > 0).toBe(half > 0.55);
  });

  it('draws nothing when nothing changed and only around what moved otherwise', () => {
    const { raster, camera } = setup();
    const p = parts();
    const whole = [{ x0: 0, y0: 0, x1: raster.width, y1: raster.height }];
    const area = () => raster.changed.reduce((n, r) => n + (r.x1 - r.x0) * (r.y1 - r.y0), 0);
    raster.render(p.scene, camera);
    expect(raster.changed).toEqual(whole);
    raster.render(p.scene, camera);
    expect(raster.changed).toEqual([]);
    p.badge.position.x += 0.02;
    raster.render(p.scene, camera);
    expect(area()).toBeGreaterThan(0);
    expect(area()).toBeLessThan((raster.width * raster.height) / 4);
    raster.invalidate();
    raster.render(p.scene, camera);
    expect(raster.changed).toEqual(whole);
  });

  it('keeps a part that drifted less than the stillness at its drawn pose, and redraws it once it moved further', () => {
    const raster = createSoftwareRaster(noPictures, false, 0.5);
    raster.setSize(64, 64);
    const { camera } = setup();
    const p = parts();
    const reference = (armX: number, bodyTurn: number) => {
      const q = parts();
      q.arm.position.x = armX;
      q.body.rotation.y = bodyTurn;
      const r = setup();
      r.raster.render(q.scene, r.camera);
      return Buffer.from(r.raster.color);
    };
    raster.render(p.scene, camera);
    // a hair's move of the arm while the body turns visibly: the arm stays where it was drawn
    p.arm.position.x = 0.001;
    p.body.rotation.y = 0.4;
    raster.render(p.scene, camera);
    expect(Buffer.from(raster.color).equals(reference(0, 0.4))).toBe(true);
    // the drift adds up until it shows
    p.arm.position.x = 0.05;
    raster.render(p.scene, camera);
    expect(Buffer.from(raster.color).equals(reference(0.05, 0.4))).toBe(true);
  });
});
