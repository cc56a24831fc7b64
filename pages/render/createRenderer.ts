import type { Renderer } from './renderer';
import { createSoftwareRenderer } from './softwareRenderer';
import { createStillRenderer } from './stillRenderer';

export const SIMPLIFIED_LABEL = 'Pomu in simplified graphics mode';

// Renderer names of GPUs that are emulated on the processor.
const EMULATED = ['swiftshader', 'llvmpipe', 'warp', 'microsoft basic render', 'software rasterizer'];

/** True when a renderer name belongs to an emulated GPU. */
export function isEmulatedGpu(name: string): boolean {
  const n = name.toLowerCase();
  return EMULATED.some((e) => n.includes(e));
}

/**
 * The renderer for a canvas: the GPU when there is a usable one, else the
 * program's own software rasteriser, else a still picture. Never fails; the
 * tier is chosen once and kept for the page's life, unless drawing keeps
 * failing (`fallbackRenderer`). The GPU tier's code is
 * fetched only once a WebGL context exists.
 */
export async function createRenderer(canvas: HTMLCanvasElement, lite = false): Promise<Renderer> {
  let context: WebGL2RenderingContext | null = null;
  try {
    // The first attempt refuses blocked or emulated GPUs, which tells us the
    // GPU is slow even when its name is hidden.
    context = canvas.getContext('webgl2', {
      alpha: true,
      antialias: true,
      powerPreference: 'low-power',
      failIfMajorPerformanceCaveat: true,
    });
    const firstFailed = !context;
    if (!context) context = canvas.getContext('webgl2', { alpha: true, antialias: false, powerPreference: 'low-power' });
    if (!context) throw new Error('WebGL is unavailable');
    const name = rendererName(context);
    const software = (name !== null && isEmulatedGpu(name)) || (firstFailed && !name);
    const { createGpuRenderer } = await import('./gpuRenderer');
    return createGpuRenderer(canvas, context, software, lite);
  } catch {
    // fall through to the simplified tiers
  }

  canvas.setAttribute('aria-label', SIMPLIFIED_LABEL);
  let target = canvas;
  if (context) {
    // A canvas that handed out a WebGL context never gives a 2D one, so the
    // software tier needs a new element in its place.
    loseContext(context);
    target = freshCanvas(canvas);
  }
  let ctx: CanvasRenderingContext2D | null = null;
  try {
    ctx = target.getContext('2d');
  } catch {
    ctx = null;
  }
  return ctx ? createSoftwareRenderer(target, ctx, lite) : createStillRenderer(target);
}

/**
 * The tier below a renderer that keeps failing: the software rasteriser after
 * the GPU, the still picture after the rasteriser, null below that. The new
 * tier draws on a fresh canvas in the old one's place (a canvas that held a
 * WebGL context never gives a 2D one), so the page moves its listeners there.
 */
export function fallbackRenderer(current: Renderer, lite: boolean): Renderer | null {
  if (current.tier === 'still') return null;
  try {
    current.dispose();
  } catch {
    // a broken renderer is dropped all the same
  }
  const target = freshCanvas(current.canvas);
  target.setAttribute('aria-label', SIMPLIFIED_LABEL);
  if (current.tier === 'gpu') {
    let ctx: CanvasRenderingContext2D | null = null;
    try {
      ctx = target.getContext('2d');
    } catch {
      ctx = null;
    }
    if (ctx) return createSoftwareRenderer(target, ctx, lite);
  }
  return createStillRenderer(target);
}

function rendererName(gl: WebGL2RenderingContext): string | null {
  try {
    const ext = gl.getExtension('WEBGL_debug_renderer_info');
    if (!ext) return null;
    const name: unknown = gl.getParameter(ext.UNMASKED_RENDERER_WEBGL);
    return typeof name === 'string' && name !== '' ? name : null;
  } catch {
    return null;
  }
}

function loseContext(gl: WebGL2RenderingContext): void {
  try {
    gl.getExtension('WEBGL_lose_context')?.loseContext();
  } catch {
    // the old canvas is dropped anyway
  }
}

/** A new canvas in the old one's place with its attributes and inline style. */
function freshCanvas(old: HTMLCanvasElement): HTMLCanvasElement {
  const c = old.ownerDocument.createElement('canvas');
  for (const a of Array.from(old.attributes)) {
    if (a.name !== 'style') c.setAttribute(a.name, a.value);
  }
  for (let i = 0; i < old.style.length; i++) {
    const p = old.style.item(i);
    c.style.setProperty(p, old.style.getPropertyValue(p), old.style.getPropertyPriority(p));
  }
  old.replaceWith(c);
  return c;
}
