/** Pixel size of the software tier's buffer for a CSS size. */
export interface BufferSize {
  width: number;
  height: number;
  scale: number;
}

// The rasteriser's cost grows with the pixel count, so the buffer is capped in
// height and never drawn much finer than the CSS size; the canvas stretches it.
const NORMAL = { cap: 1.25, limit: 432 };
const LITE = { cap: 0.75, limit: 250 };

export function softwareBufferSize(width: number, height: number, lite: boolean): BufferSize {
  const { cap, limit } = lite ? LITE : NORMAL;
  const scale = Math.min(cap, limit / height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)), scale };
}

/** The tallest buffer the software tier draws, normal or lite. */
export function softwareBufferLimit(lite: boolean): number {
  return (lite ? LITE : NORMAL).limit;
}
