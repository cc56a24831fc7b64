import type { Renderer } from './renderer';
import { createSoftwareRaster, type SpriteDraw, type TexturePixels } from './softwareRaster';

/**
 * The software tier on a canvas: the rasteriser's picture goes on with
 * putImageData, then sprites (glows, symbols, particles) are drawn with the
 * 2D interface, which is much cheaper than rasterising them.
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

  const raster = createSoftwareRaster(readPicture, lite);
  let image: ImageData | null = null;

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

  return {
    tier: 'software',
    canvas,
    simplified: true,
    render(scene, camera) {
      if (!raster.render(scene, camera) || !image) return;
      ctx.putImageData(image, 0, 0);
      for (const s of raster.sprites) drawSprite(s);
    },
    renderSprites(scene, camera) {
      // The meshes' picture is put back as it was; only the sprites move over it.
      if (!image || !raster.renderSprites(scene, camera)) return false;
      ctx.putImageData(image, 0, 0);
      for (const s of raster.sprites) drawSprite(s);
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

function isDrawable(p: unknown): p is CanvasImageSource {
  return (
    p instanceof HTMLCanvasElement ||
    p instanceof HTMLImageElement ||
    (typeof ImageBitmap !== 'undefined' && p instanceof ImageBitmap) ||
    (typeof OffscreenCanvas !== 'undefined' && p instanceof OffscreenCanvas)
  );
}
