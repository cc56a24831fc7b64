const HEX6 = /^#[0-9a-fA-F]{6}$/;

/**
 * A "#rrggbb" colour from outside (a partner, a stored configuration) or the
 * fallback. Only this exact form reaches the canvas, so an alpha suffix can
 * be appended to it safely and nothing else is ever parsed as a colour.
 */
export function faceCanvasColour(value: unknown, fallback: string): string {
  return typeof value === 'string' && HEX6.test(value) ? value.toLowerCase() : fallback;
}
