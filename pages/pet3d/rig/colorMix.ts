import { Color, SRGBColorSpace } from 'three';

/**
 * Colour a moved linearly towards colour b by t, in the sRGB values people
 * pick colours in (a designer's "38 % towards purple"), as "#rrggbb".
 */
export function colorMix(a: string, b: string, t: number): string {
  const ca = { r: 0, g: 0, b: 0 };
  const cb = { r: 0, g: 0, b: 0 };
  new Color(a).getRGB(ca, SRGBColorSpace);
  new Color(b).getRGB(cb, SRGBColorSpace);
  const ch = (x: number, y: number) => {
    const v = Math.round((x + (y - x) * t) * 255);
    return Math.min(255, Math.max(0, v)).toString(16).padStart(2, '0');
  };
  return '#' + ch(ca.r, cb.r) + ch(ca.g, cb.g) + ch(ca.b, cb.b);
}
