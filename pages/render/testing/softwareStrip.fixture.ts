// Browser test fixture: the software tier on a canvas over a strip of frames
// in which parts and sprites move, appear and leave, each frame compared with
// a whole redraw of the same scene on a fresh canvas. Not part of the page build.
import { BoxGeometry, CanvasTexture, Mesh, MeshBasicMaterial, MeshStandardMaterial, PerspectiveCamera, Scene, SphereGeometry, Sprite, SpriteMaterial } from 'three';
import { createSoftwareRenderer } from '../softwareRenderer';

function canvas(): { c: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const c = document.createElement('canvas');
  const ctx = c.getContext('2d', { willReadFrequently: true })!;
  return { c, ctx };
}

/** Per frame: how many bytes of the live canvas differ from a whole redraw, and how many pixels the frame left showing. */
export function strip(frames: number): { differing: number[]; covered: number[] } {
  const scene = new Scene();
  const camera = new PerspectiveCamera(28, 1, 0.1, 50);
  camera.position.set(0, 0, 6);
  const body = new Mesh(new SphereGeometry(0.8, 24, 16), new MeshStandardMaterial({ color: 0x88aaff }));
  const hand = new Mesh(new BoxGeometry(0.4, 0.4, 0.4), new MeshStandardMaterial({ color: 0xffaa44 }));
  const pic = document.createElement('canvas');
  pic.width = pic.height = 16;
  const pc = pic.getContext('2d')!;
  pc.fillStyle = '#e0407a';
  pc.fillRect(2, 2, 12, 12);
  const z = new Sprite(new SpriteMaterial({ map: new CanvasTexture(pic), depthTest: false }));
  const glow = new Sprite(new SpriteMaterial({ map: new CanvasTexture(pic), color: 0xffcc00, opacity: 0.8 }));
  const veil = new Mesh(new BoxGeometry(0.6, 0.6, 0.1), new MeshBasicMaterial({ color: 0x00ff00, transparent: true, opacity: 0.5 }));
  // still, half see-through, across the hand's path: redrawn where the hand passes, never twice over
  const halo = new Sprite(new SpriteMaterial({ map: new CanvasTexture(pic), color: 0x66ddff, opacity: 0.5 }));
  halo.position.set(0.2, 0.1, 1.2);
  halo.scale.setScalar(0.9);
  scene.add(body, hand, z, glow, veil, halo);
  const live = canvas();
  const renderer = createSoftwareRenderer(live.c, live.ctx);
  renderer.setSize(100, 100);
  const differing: number[] = [];
  const covered: number[] = [];
  for (let i = 0; i < frames; i++) {
    // the hand passes in front of the body and leaves the picture; the z floats and turns; the glow pulses and hides
    hand.position.set(-1.2 + i * 0.35, 0.2 * Math.sin(i), 0.9);
    body.rotation.y = Math.floor(i / 3) * 0.3; // turns now and then, still in between
    z.position.set(0.6, -0.5 + i * 0.12, 1);
    z.material.rotation = i * 0.2;
    z.scale.setScalar(0.3 + 0.02 * i);
    glow.material.color.setHSL(0.1 + i * 0.02, 1, 0.5);
    glow.visible = i % 4 !== 3;
    glow.position.set(-0.4, 0.3, i % 5 === 0 ? -2 : 0.85); // now and then behind the body
    veil.visible = i < frames / 2;
    veil.position.set(0.3 - i * 0.05, -0.3, 1);
    renderer.render(scene, camera);
    if (i % 3 === 2) {
      // now and then only the z floats on: its frame draws sprites alone
      z.position.y += 0.05;
      renderer.renderSprites!(scene, camera);
    }
    const fresh = canvas();
    const whole = createSoftwareRenderer(fresh.c, fresh.ctx);
    whole.setSize(100, 100);
    whole.render(scene, camera);
    const a = live.ctx.getImageData(0, 0, live.c.width, live.c.height).data;
    const b = fresh.ctx.getImageData(0, 0, fresh.c.width, fresh.c.height).data;
    let d = 0;
    let shown = 0;
    for (let k = 0; k < a.length; k++) if (a[k] !== b[k]) d++;
    for (let k = 3; k < a.length; k += 4) if (a[k]! > 0) shown++;
    differing.push(d);
    covered.push(shown);
  }
  return { differing, covered };
}
