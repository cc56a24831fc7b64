import { hexColour, type HexColour } from '../../shared';

/**
 * A "#rrggbb" colour from outside (a partner, a stored configuration) or the
 * fallback. Only this exact form reaches the canvas, so an alpha suffix can
 * be appended to it safely and nothing else is ever parsed as a colour.
 */
export function faceCanvasColour<F extends string>(value: unknown, fallback: F): HexColour | F {
  return hexColour(value) ?? fallback;
}
