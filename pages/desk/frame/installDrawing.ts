// Drawing the pet: the renderer on `#c`, the scene, camera and lights, the
// canvas's size, one frame's drawing (or only its sprites over the last
// picture), and falling back a tier when one keeps failing.
import { Scene, type PerspectiveCamera } from 'three';
import type { PetConfig } from '../../shared';
import { createRenderer, createSceneChangeWatch, fallbackRenderer, type Renderer, type SceneChangeWatch } from '../../render';
import { applyLights, deskCamera, type Pet } from '../../pet3d';
import { footprint } from '../placement/footprint';
import type { DeskSurface } from '../surface';
import type { DeskTimers } from '../timers';

/** Failed draws in a row after which the renderer falls back a tier. */
const RENDER_FAILURES_BEFORE_FALLBACK = 3;

export interface DrawingDeps {
  doc: Document;
  cfg: () => PetConfig;
  surface: DeskSurface;
  pet: () => Pet;
  timers: DeskTimers;
  /** A lower tier took over, on a new canvas. */
  fellBack: (canvas: HTMLCanvasElement) => void;
}

export interface Drawing {
  readonly renderer: Renderer;
  readonly canvas: HTMLCanvasElement;
  readonly scene: Scene;
  readonly camera: PerspectiveCamera;
  /** Whether a due frame would change what is on screen. */
  readonly watch: SceneChangeWatch;
  /** Sizes the canvas, the drawing buffer and the camera for the pet's size, the small view and a visitor. */
  size(): void;
  /** A new step posed the scene: the next check looks at it again. */
  stepped(): void;
  /** Whether the scene as posed looks the same as the frame on screen. */
  unchanged(): boolean;
  /** Draws the frame (`due`: a whole drawing is asked for), then projects the touch regions. */
  draw(due: boolean): void;
  readonly renders: number;
  /** Of those, frames that drew only sprites again over the pet's last picture. */
  readonly spriteFrames: number;
  readonly firstDrawnAt: number;
  readonly firstRenderMs: number;
  readonly renderMs: number;
}

export async function installDrawing(d: DrawingDeps): Promise<Drawing> {
  const { doc, surface } = d;
  const win = doc.defaultView ?? window;
  const given = doc.getElementById('c') as HTMLCanvasElement | null;
  const canvas0 = given ?? doc.body.appendChild(doc.createElement('canvas'));
  if (!given) canvas0.id = 'c';
  let renderer = await createRenderer(canvas0, d.cfg().lite);
  let canvas = renderer.canvas;
  renderer.setClearColor(0x000000, 0);
  const scene = new Scene();
  const camera = deskCamera();
  applyLights(scene);
  performance.mark('desk:renderer');

  const watch = createSceneChangeWatch();
  let renders = 0;
  let spriteFrames = 0;
  let firstDrawnAt = 0;
  let firstRenderMs = 0;
  let renderMs = 0;
  let renderFailures = 0;
  let refined: Pet | null = null;
  // The watch looked at the scene as posed by this frame's step (and so brought its world matrices up to date).
  let watched = false;

  const size = () => {
    const cfg = d.cfg();
    const fp = footprint(cfg.size, surface.guest);
    canvas.style.width = `${fp.cw}px`;
    canvas.style.height = `${fp.ph}px`;
    const k = surface.small() && surface.guest === 0 ? Math.min(1, 0.45 / cfg.size) : 1;
    renderer.setSize(Math.round(fp.cw * k), Math.round(fp.ph * k), false);
    camera.aspect = fp.cw / fp.ph;
    camera.updateProjectionMatrix();
    surface.relayout();
    surface.renderDue();
  };
  // Movement is weighed in pixels of the coarser of the drawing buffer and the
  // canvas as it stands on screen: the picture reaches the screen at that grain.
  const screenHeight = () => {
    const shown = footprint(d.cfg().size, surface.guest).ph * surface.view().scale * surface.menuZoom * (win.devicePixelRatio || 1);
    return Math.max(1, Math.round(Math.min(canvas.height || shown, shown)));
  };
  const fallBack = () => {
    const next = fallbackRenderer(renderer, d.cfg().lite);
    if (next === null) return;
    renderer = next;
    canvas = next.canvas;
    renderer.setClearColor(0x000000, 0);
    d.fellBack(canvas);
  };
  const draw = (due: boolean) => {
    const t = performance.now();
    const pet = d.pet();
    let spritesOnly = false;
    try {
      if (!watched) watch.differs(scene, camera, screenHeight());
      scene.matrixWorldAutoUpdate = false;
      try {
        // Floating symbols and glows that moved over a pet that did not are put over its last picture.
        spritesOnly = !due && watch.spritesOnly && renderer.renderSprites?.(scene, camera) === true;
        if (!spritesOnly) {
          pet.face.flush?.();
          renderer.render(scene, camera);
        }
      } finally {
        scene.matrixWorldAutoUpdate = true;
      }
      watch.drawn(spritesOnly);
      // Only a whole drawing shows that the tier still draws.
      if (!spritesOnly) renderFailures = 0;
    } catch (error) {
      // A tier that keeps failing gives way to the one below it.
      if (++renderFailures >= RENDER_FAILURES_BEFORE_FALLBACK) {
        renderFailures = 0;
        fallBack();
      }
      throw error;
    }
    renderMs = performance.now() - t;
    if (renders === 0) firstRenderMs = renderMs;
    if (spritesOnly) {
      spriteFrames++;
      renders++;
      return;
    }
    pet.touch.project(camera, footprint(d.cfg().size).ph);
    if (renders++ === 0) {
      firstDrawnAt = performance.timeOrigin + performance.now();
      performance.mark('desk:drawn');
    }
    // The software tier's coarser shapes are made once the pet's first picture is up.
    if (refined !== pet) {
      const p = (refined = pet);
      d.timers.setTimeout(() => p.refine(), 0);
    }
  };

  return {
    get renderer() {
      return renderer;
    },
    get canvas() {
      return canvas;
    },
    scene,
    camera,
    watch,
    size,
    stepped() {
      watched = false;
    },
    unchanged() {
      watched = true;
      return !watch.differs(scene, camera, screenHeight());
    },
    draw,
    get renders() {
      return renders;
    },
    get spriteFrames() {
      return spriteFrames;
    },
    get firstDrawnAt() {
      return firstDrawnAt;
    },
    get firstRenderMs() {
      return firstRenderMs;
    },
    get renderMs() {
      return renderMs;
    },
  };
}
