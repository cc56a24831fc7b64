// The preview's frame loop: a frame runs only while the page shows, draws only
// when the picture would change (shouldRender), and sleeps longer once the pet
// is idle. It keeps the figures the tests and benchmarks read.
import type { PerspectiveCamera, Scene } from 'three';
import { createFrameScheduler, isSlowRenderer, type FrameScheduler, type Renderer } from '../../render';
import { nextFrameDelay, shouldRender } from './logic';

export interface FramesDeps {
  doc: Document;
  renderer: Renderer;
  scene: Scene;
  camera: PerspectiveCamera;
  lite: () => boolean;
  /** Moves the pet by one frame. */
  step(dt: number, t: number): { idle: boolean; reduced: boolean; offset: number };
  signal: AbortSignal;
}

export interface PreviewFrames {
  readonly scheduler: FrameScheduler;
  /** Frames drawn and the last frame's work (ms). */
  readonly renders: number;
  readonly frameMs: number;
  /** Work of the latest drawn frames (ms), newest last, at most 240. */
  readonly frameTimes: readonly number[];
}

export function installFrames(d: FramesDeps): PreviewFrames {
  const { doc, renderer } = d;
  let idleBefore = false;
  let lastRender = -Infinity;
  let renders = 0;
  let frameMs = 0;
  const frameTimes: number[] = [];

  const frame = (tMs: number, dtIn: number): number | void => {
    if (doc.visibilityState === 'hidden') return;
    const started = performance.now();
    const { idle, reduced, offset } = d.step(Math.min(0.2, dtIn), tMs / 1000);
    const calm = reduced || d.lite();
    const now = performance.now();
    const draw = shouldRender({ idleBefore, idleNow: idle, calm, faceRedrew: true, offset, sinceRenderMs: now - lastRender });
    idleBefore = idle;
    if (draw) {
      renderer.render(d.scene, d.camera);
      lastRender = now;
      renders++;
    }
    frameMs = performance.now() - started;
    if (draw) {
      frameTimes.push(frameMs);
      if (frameTimes.length > 240) frameTimes.shift();
    }
    if (idle && calm) return 1000;
    return nextFrameDelay(idle, d.lite(), isSlowRenderer(renderer));
  };
  const scheduler = createFrameScheduler(frame);
  doc.addEventListener(
    'visibilitychange',
    () => {
      scheduler.pause();
      if (doc.visibilityState !== 'hidden') scheduler.wake();
    },
    { signal: d.signal },
  );
  d.signal.addEventListener('abort', () => scheduler.pause());

  return {
    scheduler,
    get renders() {
      return renders;
    },
    get frameMs() {
      return frameMs;
    },
    frameTimes,
  };
}
