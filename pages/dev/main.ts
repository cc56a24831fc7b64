// The development view: the default pet on one renderer tier, turning slowly.
// Query options are listed in options.ts.
import { Scene } from 'three';
import { createFrameScheduler, createRenderer, type Renderer } from '../render';
import { devOptions, type DevOptions } from './options';
import { deskScene, devPet } from './pet';
import { moodGrid } from './moodGrid';

/** What tests and benchmarks read and drive from the page. */
export interface DevHandle {
  tier: string;
  software: boolean | null;
  simplified: boolean;
  pixelRatio: number | null;
  label: string | null;
  canvasId: string;
  canvasClass: string;
  frames: number;
  /** Draws `n` frames back to back; returns each frame's time in ms. */
  time(n: number, lite?: boolean): number[];
}

declare global {
  interface Window {
    __pomuDev?: DevHandle;
  }
}

function hideContexts(canvas: HTMLCanvasElement, o: DevOptions): void {
  // The real choice path runs; it just finds fewer contexts.
  if (o.tier !== 'software' && o.tier !== 'still') return;
  const real = canvas.getContext.bind(canvas) as (type: string, attrs?: unknown) => RenderingContext | null;
  const hidden = o.tier === 'software' ? ['webgl2'] : ['webgl2', '2d'];
  Object.defineProperty(canvas, 'getContext', {
    value: (type: string, attrs?: unknown) => (hidden.includes(type) ? null : real(type, attrs)),
  });
}

async function boot(): Promise<void> {
  const o = devOptions(location.search);
  const body = document.body;
  body.style.margin = '0';
  body.style.background = o.bg || '#d9d4e4';
  body.style.fontFamily = 'system-ui, sans-serif';

  const canvas = document.createElement('canvas');
  canvas.id = 'c';
  canvas.className = 'pet-canvas';
  canvas.style.width = `${o.width}px`;
  canvas.style.height = `${o.height}px`;
  canvas.style.display = 'block';
  body.append(canvas);
  hideContexts(canvas, o);

  const renderer: Renderer = await createRenderer(canvas, o.lite);
  renderer.setClearColor(0x000000, 0);
  renderer.setSize(o.width, o.height, false);

  const scene = new Scene();
  const camera = deskScene(scene);
  camera.aspect = o.width / o.height;
  if (o.fit) {
    camera.position.set(0, 2.2, 11.5);
    camera.lookAt(0, 1.2, 0);
  }
  camera.updateProjectionMatrix();
  const dev = devPet(o, location.search, renderer.simplified === true);
  const pet = dev.pet;
  scene.add(pet.root);
  dev.step(o.time ?? 0, o.time === null ? 1 / 60 : 0);

  const handle: DevHandle = {
    tier: renderer.tier,
    software: renderer.software ?? null,
    simplified: renderer.simplified === true,
    pixelRatio: renderer.webgl ? renderer.webgl.getPixelRatio() : null,
    label: renderer.canvas.getAttribute('aria-label'),
    canvasId: renderer.canvas.id,
    canvasClass: renderer.canvas.className,
    frames: 0,
    time(n, lite) {
      if (lite !== undefined) renderer.setQuality(lite);
      const gl = renderer.webgl?.getContext();
      const px = new Uint8Array(4);
      const out: number[] = [];
      for (let i = 0; i < n; i++) {
        const t0 = performance.now();
        pet.rig.rotation.y = o.angle + i * 0.01;
        renderer.render(scene, camera);
        // wait for the GPU to finish, or the figure is only the submit time
        if (gl) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
        out.push(performance.now() - t0);
      }
      return out;
    },
  };
  window.__pomuDev = handle;

  if (o.grid === 'moods') moodGrid(body, renderer, pet, scene, camera, 0);

  let start: number | null = null;
  const scheduler = createFrameScheduler((t, dt) => {
    if (document.hidden) return undefined;
    start ??= t;
    const s = (t - start) / 1000;
    pet.rig.rotation.y = o.angle + s * o.spin;
    if (o.time === null) dev.step(s, dt);
    else dev.step(o.time, 0);
    renderer.render(scene, camera);
    handle.frames++;
    return o.spin === 0 ? 250 : 1000 / 30;
  });
  scheduler.wake();
  document.addEventListener('visibilitychange', () => scheduler.wake());
}

void boot();
