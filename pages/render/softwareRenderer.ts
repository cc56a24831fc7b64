import type { Renderer } from './renderer';
import { VISIBLE_PX } from './sceneChange';
import { createSoftwareRaster, type PixelRect, type SpriteDraw, type TexturePixels } from './softwareRaster';

/**
 * The software tier on a canvas: the rasteriser's picture goes on with
 * putImageData, then sprites (glows, symbols, particles) are drawn with the
 * 2D interface, which is much cheaper than rasterising them. Only the
 * rectangle that changed since the last frame is put and drawn again: the
 * rasteriser's changed pixels and where sprites were or now are.
 */
export function createSoftwareRenderer(canvas: HTMLCanvasElement, ctx: CanvasRenderingContext2D, lite = false): Renderer {
  const doc = canvas.ownerDocument;
  let scratch: CanvasRenderingContext2D | null = null;

  const readPicture = (picture: unknown): TexturePixels | null => {
    try {
      const src = picture as CanvasImageSource & { width: number; height: number };
      const w = (picture as HTMLImageElement).naturalWidth || src.width;
      const h = (picture as HTMLImageElement).naturalHeight || src.height;
      if (!w || !h) return null;
      if (picture instanceof HTMLCanvasElement || (typeof OffscreenCanvas !== 'undefined' && picture instanceof OffscreenCanvas)) {
        const own = picture.getContext('2d') as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
        if (own) return own.getImageData(0, 0, w, h);
      }
      if (!scratch) scratch = doc.createElement('canvas').getContext('2d', { willReadFrequently: true });
      if (!scratch) return null;
      scratch.canvas.width = w;
      scratch.canvas.height = h;
      scratch.clearRect(0, 0, w, h);
      scratch.drawImage(src, 0, 0, w, h);
      return scratch.getImageData(0, 0, w, h);
    } catch {
      // not drawable, not loaded, or from another origin: leave the surface blank
      return null;
    }
  };

  // A part that drifted less than this keeps its drawn pixels, as a frame that would show nothing new is not drawn.
  const raster = createSoftwareRaster(readPicture, lite, VISIBLE_PX);
  let image: ImageData | null = null;
  let shown: SpriteDraw[] = [];
  // The canvas rectangles to put again this frame: the rasteriser's and where sprites were or go.
  const areas: PixelRect[] = [];

  /** The pixels sprite `s` may touch, or null when it draws nothing. */
  const spriteRect = (s: SpriteDraw): PixelRect | null => {
    const r = s.half * (Math.abs(Math.cos(s.rotation)) + Math.abs(Math.sin(s.rotation))) + 2;
    if (!(r > 0) || !Number.isFinite(r + s.x + s.y)) return null;
    const x0 = Math.max(0, Math.floor(s.x - r));
    const y0 = Math.max(0, Math.floor(s.y - r));
    const x1 = Math.min(raster.width, Math.ceil(s.x + r));
    const y1 = Math.min(raster.height, Math.ceil(s.y + r));
    return x0 < x1 && y0 < y1 ? { x0, y0, x1, y1 } : null;
  };
  const drawnAgain: boolean[] = [];
  // A canvas whose backing store the engine dropped comes back blank: draw it all again.
  canvas.addEventListener('contextrestored', () => raster.invalidate());

  const reallocate = (): void => {
    canvas.width = raster.width;
    canvas.height = raster.height;
    image = new ImageData(raster.color, raster.width, raster.height);
  };

  const drawSprite = (s: SpriteDraw): void => {
    if (!(s.half > 0) || !(s.opacity > 0)) return;
    ctx.save();
    ctx.translate(s.x, s.y);
    ctx.rotate(-s.rotation);
    ctx.globalAlpha = Math.min(1, s.opacity);
    if (s.tint) {
      const [r, g, b] = s.tint;
      const grad = ctx.createRadialGradient(0, 0, 0, 0, 0, s.half);
      grad.addColorStop(0, `rgba(${r},${g},${b},1)`);
      grad.addColorStop(1, `rgba(${r},${g},${b},0)`);
      ctx.fillStyle = grad;
      ctx.fillRect(-s.half, -s.half, s.half * 2, s.half * 2);
    } else if (isDrawable(s.picture)) {
      ctx.drawImage(s.picture, -s.half, -s.half, s.half * 2, s.half * 2);
    }
    ctx.restore();
  };

  /** Puts on the canvas what the last raster pass changed, and the sprites over it. */
  const present = (image: ImageData): void => {
    areas.length = 0;
    for (const r of raster.changed) areas.push(r);
    const now = raster.sprites;
    for (let i = 0; i < Math.max(now.length, shown.length); i++) {
      const a = now[i];
      const b = shown[i];
      if (a && b && sameSprite(a, b)) continue;
      const ra = a ? spriteRect(a) : null;
      const rb = b ? spriteRect(b) : null;
      if (ra) areas.push(ra);
      if (rb) areas.push(rb);
    }
    shown = now.slice();
    if (areas.length === 0) return; // the canvas already shows this frame
    // Every sprite drawn again must lie wholly inside what is put again:
    // drawn clipped, its soft edges would come out a level off from a
    // whole redraw. So a sprite reaching into a rectangle brings its own.
    drawnAgain.length = now.length;
    drawnAgain.fill(false);
    for (let grown = true; grown; ) {
      grown = false;
      for (let i = 0; i < now.length; i++) {
        if (drawnAgain[i]) continue;
        const r = spriteRect(now[i]!);
        if (!r || !overlapsAny(r, areas)) continue;
        drawnAgain[i] = grown = true;
        areas.push(r);
      }
    }
    for (const r of areas) ctx.putImageData(image, 0, 0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    for (let i = 0; i < now.length; i++) if (drawnAgain[i]) drawSprite(now[i]!);
  };

  return {
    tier: 'software',
    canvas,
    simplified: true,
    render(scene, camera) {
      if (raster.render(scene, camera) && image) present(image);
    },
    renderSprites(scene, camera) {
      // The meshes' picture stays as it was; only the sprites move over it.
      if (!image || !raster.renderSprites(scene, camera)) return false;
      present(image);
      return true;
    },
    setSize(width, height) {
      if (raster.setSize(width, height)) reallocate();
    },
    setClearColor() {
      // the buffer is always cleared to transparent black
    },
    setQuality(next) {
      if (raster.setQuality(next)) reallocate();
    },
    dispose() {
      image = null;
    },
  };
}

function sameSprite(a: SpriteDraw, b: SpriteDraw): boolean {
  return (
    a.x === b.x &&
    a.y === b.y &&
    a.half === b.half &&
    a.rotation === b.rotation &&
    a.opacity === b.opacity &&
    a.picture === b.picture &&
    a.version === b.version &&
    (a.tint === b.tint || (a.tint !== null && b.tint !== null && a.tint[0] === b.tint[0] && a.tint[1] === b.tint[1] && a.tint[2] === b.tint[2]))
  );
}

function overlapsAny(r: PixelRect, areas: readonly PixelRect[]): boolean {
  for (let i = 0; i < areas.length; i++) {
    const q = areas[i]!;
    if (r.x0 < q.x1 && q.x0 < r.x1 && r.y0 < q.y1 && q.y0 < r.y1) return true;
  }
  return false;
}

function isDrawable(p: unknown): p is CanvasImageSource {
  return (
    p instanceof HTMLCanvasElement ||
    p instanceof HTMLImageElement ||
    (typeof ImageBitmap !== 'undefined' && p instanceof ImageBitmap) ||
    (typeof OffscreenCanvas !== 'undefined' && p instanceof OffscreenCanvas)
  );
}
