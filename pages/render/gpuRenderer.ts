import { WebGLRenderer } from 'three';
import type { Renderer } from './renderer';

/**
 * The GPU tier. It lives in its own module so that three.js's WebGL renderer
 * and its shaders are loaded only on machines that get a WebGL context; the
 * software tier never pays for them.
 */
export function createGpuRenderer(canvas: HTMLCanvasElement, context: WebGL2RenderingContext, software: boolean, lite: boolean): Renderer {
  const webgl = new WebGLRenderer({ canvas, context, alpha: true });
  let ratio = webgl.getPixelRatio();
  const setQuality = (next: boolean): void => {
    const display = globalThis.devicePixelRatio || 1;
    const r = Math.min(display, next ? 0.75 : software ? 1 : 2);
    if (r === ratio) return;
    ratio = r;
    webgl.setPixelRatio(r);
  };
  setQuality(lite);
  return {
    tier: 'gpu',
    canvas,
    software,
    webgl,
    render: (scene, camera) => webgl.render(scene, camera),
    setSize: (w, h, updateStyle) => webgl.setSize(w, h, updateStyle),
    setClearColor: (color, alpha) => webgl.setClearColor(color, alpha),
    setQuality,
    dispose: () => webgl.dispose(),
  };
}
