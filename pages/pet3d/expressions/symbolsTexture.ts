import { CanvasTexture, SRGBColorSpace, type Texture } from 'three';
import type { FaceCanvas } from '../face/canvas';
import { defaultCanvasFactory, type CanvasFactory } from '../rig/kit';
import { symbolsDraw } from './symbolsDraw';

/** A square canvas picture as an sRGB texture; null when there is no canvas or nothing to draw. */
export function canvasPicture(size: number, make: CanvasFactory, readable: boolean, draw: (ctx: FaceCanvas) => boolean): Texture | null {
  const canvas = make(size, size, readable);
  const ctx = canvas?.getContext('2d') as FaceCanvas | null | undefined;
  if (!canvas || !ctx || !draw(ctx)) return null;
  const tex = new CanvasTexture(canvas as HTMLCanvasElement);
  tex.colorSpace = SRGBColorSpace;
  return tex;
}

/** The 96 × 96 picture of a floating symbol, or null for an unknown symbol. */
export function symbolTexture(symbol: string, make: CanvasFactory = defaultCanvasFactory(), readable = false): Texture | null {
  return canvasPicture(96, make, readable, (ctx) => symbolsDraw(ctx, symbol));
}
