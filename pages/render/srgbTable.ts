/**
 * Linear-to-sRGB lookup for the software tier: 1025 entries over [0, 1], so a
 * channel is encoded with one multiply and one load instead of a power.
 */
export function srgbTable(): Uint8Array {
  const table = new Uint8Array(1025);
  for (let i = 0; i <= 1024; i++) {
    const c = i / 1024;
    const enc = c < 0.0031308 ? 12.92 * c : 1.055 * Math.pow(c, 1 / 2.4) - 0.055;
    table[i] = Math.min(255, Math.max(0, Math.round(255 * enc)));
  }
  return table;
}

/** Index into the table for a linear channel value (clamped, NaN reads as 0). */
export function srgbIndex(c: number): number {
  const i = Math.floor(1024 * c);
  return i > 0 ? (i < 1024 ? i : 1024) : 0;
}
