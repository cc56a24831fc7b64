// The panel theme "nibbo.theme": "system", "light" or "dark", shared by every
// editor window. "system" follows the system's dark-mode preference live.
import { STORAGE_KEYS, clamp, hexColour, loadJson, saveJson, type StorageLike } from '../shared';

export const THEME_KEY = STORAGE_KEYS.theme;
export type ThemeChoice = 'system' | 'light' | 'dark';
export const THEME_CHOICES: readonly ThemeChoice[] = ['system', 'light', 'dark'];

export function readTheme(store: StorageLike | null): ThemeChoice {
  const v = loadJson(THEME_KEY, 'system', store);
  return v === 'light' || v === 'dark' ? v : 'system';
}

export function saveTheme(choice: ThemeChoice, store: StorageLike | null): void {
  saveJson(THEME_KEY, choice, store);
}

/** The theme the page shows for a choice. */
export function shownTheme(choice: ThemeChoice, systemDark: boolean): 'light' | 'dark' {
  if (choice === 'system') return systemDark ? 'dark' : 'light';
  return choice;
}

/** Hue (whole degrees) and saturation (whole percent, held to 25-70) of a "#rrggbb" colour. */
export function accentTokens(hex: string): { hue: number; sat: number } {
  const c = hexColour(hex);
  const n = c ? parseInt(c.slice(1), 16) : 0xb7a3ee;
  const r = ((n >> 16) & 255) / 255;
  const g = ((n >> 8) & 255) / 255;
  const b = (n & 255) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const d = max - min;
  const l = (max + min) / 2;
  let h = 0;
  if (d > 0) {
    if (max === r) h = ((g - b) / d) % 6;
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
  }
  const s = d === 0 ? 0 : d / (1 - Math.abs(2 * l - 1));
  return { hue: Math.round((h * 60 + 360) % 360), sat: Math.round(clamp(s * 100, 25, 70)) };
}

/** Gives the sky behind the preview the hue of a pet's accent colour. */
export function setAccentTokens(root: { style: Pick<CSSStyleDeclaration, 'setProperty'> }, accent: string): void {
  const a = accentTokens(accent);
  root.style.setProperty('--ah', String(a.hue));
  root.style.setProperty('--as', `${a.sat}%`);
}
