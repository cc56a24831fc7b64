import type { FaceCanvas } from './canvas';
import { FacePen } from './pen';

/** A canvas to draw a sprite in: its context and the image to copy from. */
export interface FaceSpriteCanvas {
  image: CanvasImageSource;
  ctx: FaceCanvas;
}

interface Sprite {
  image: CanvasImageSource;
}

/**
 * Finished pieces of the face (an eye, the cheeks, a mouth) kept as small
 * pictures. Glows are blurred shadows, the costly part of a redraw; drawn
 * once into a sprite, a piece is then only copied when the gaze moves it or
 * it comes back in a blink. The cache is bounded and drops the least
 * recently used piece.
 */
export class FaceSprites {
  private readonly cache = new Map<string, Sprite | null>();

  constructor(
    private readonly make: (width: number, height: number) => FaceSpriteCanvas | null,
    private readonly accent: string,
    readonly cap = 48,
  ) {}

  get size(): number {
    return this.cache.size;
  }

  /**
   * The piece under a key, drawn on first use by `draw` around the centre of a
   * (2·halfW) × (2·halfH) picture; null when no canvas can be made.
   */
  get(key: string, halfW: number, halfH: number, draw: (pen: FacePen) => void): CanvasImageSource | null {
    const hit = this.cache.get(key);
    if (hit !== undefined) {
      this.cache.delete(key);
      this.cache.set(key, hit);
      return hit?.image ?? null;
    }
    const c = this.make(2 * halfW, 2 * halfH);
    let sprite: Sprite | null = null;
    if (c) {
      const ctx = c.ctx;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, 2 * halfW, 2 * halfH);
      ctx.save();
      ctx.translate(halfW, halfH);
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      draw(new FacePen(ctx, this.accent));
      ctx.restore();
      sprite = { image: c.image };
    }
    this.cache.set(key, sprite);
    while (this.cache.size > this.cap) this.cache.delete(this.cache.keys().next().value!);
    return sprite?.image ?? null;
  }
}
