// The starting looks and the random look of the Appearance section.
import { EARS, EYE_SHAPES, HATS, knownColour, pick, type HexColour, type PetColors, type PetConfig, type PetLook, type RandomSource } from '../shared';

export interface StartingLook {
  name: string;
  colors: PetColors;
  look: Partial<PetLook>;
}

const c = (body: string, accent: string, screen: string, eyes: string, scarf: string): PetColors => ({
  body: knownColour(body),
  accent: knownColour(accent),
  screen: knownColour(screen),
  eyes: knownColour(eyes),
  scarf: knownColour(scarf),
});

export const STARTING_LOOKS: readonly StartingLook[] = [
  { name: 'Lilac', colors: c('#faf6f8', '#b7a3ee', '#0c0a14', '#f6f4ff', '#ef5a52'), look: { hat: 'auto', ears: 'cat', eyes: 'round' } },
  { name: 'Sky', colors: c('#faf6f8', '#9db8f2', '#0c0a14', '#f6f4ff', '#ef5a52'), look: { hat: 'auto', ears: 'cat', eyes: 'round' } },
  { name: 'Peach', colors: c('#fff4e6', '#ff9eb5', '#1b1f2a', '#7df9ff', '#ff7a9c'), look: { hat: 'auto', ears: 'cat', eyes: 'pill' } },
  { name: 'Blossom', colors: c('#fff0f3', '#ff8fab', '#2a1f2d', '#ffd6e4', '#ffb703'), look: { hat: 'flower', ears: 'cat', eyes: 'sparkle' } },
  { name: 'Mint', colors: c('#eafff5', '#6fd6b0', '#17302b', '#b6ffe0', '#ffd166'), look: { hat: 'auto', ears: 'bear', eyes: 'round' } },
  { name: 'Lavender', colors: c('#f3ecff', '#b79cff', '#231b3a', '#ffd6f6', '#ff9eb5'), look: { hat: 'auto', ears: 'cat', eyes: 'sparkle' } },
  { name: 'Bunny', colors: c('#ffffff', '#ffb3c7', '#2a1f2d', '#ff8fb1', '#8ecae6'), look: { hat: 'none', ears: 'bunny', eyes: 'round', scarf: true } },
  { name: 'Sunny', colors: c('#fff7d6', '#ffa94d', '#2b2118', '#ffe08a', '#ef476f'), look: { hat: 'crown', ears: 'cat', eyes: 'pill' } },
  { name: 'Midnight', colors: c('#3b4263', '#ffd35e', '#10121c', '#ffe9a6', '#7df9ff'), look: { hat: 'halo', ears: 'cat', eyes: 'sparkle', glossy: true } },
];

/** Copies a starting look into a configuration: its colours, then scarf and glossy off and cheeks on, then its own look fields. */
export function applyStartingLook(cfg: PetConfig, l: StartingLook): void {
  cfg.colors = { ...l.colors };
  cfg.look.scarf = false;
  cfg.look.glossy = false;
  cfg.look.cheeks = true;
  Object.assign(cfg.look, l.look);
}

/** True when all five colours are the look's. */
export function wearsLook(cfg: PetConfig, l: StartingLook): boolean {
  return (Object.keys(l.colors) as (keyof PetColors)[]).every((k) => cfg.colors[k] === l.colors[k]);
}

/** CSS's HSL to RGB, each channel rounded to a byte, as "#rrggbb". */
export function hslHex(h: number, s: number, l: number): HexColour {
  const sat = s / 100;
  const lig = l / 100;
  const f = (n: number) => {
    const k = (n + h / 30) % 12;
    const a = sat * Math.min(lig, 1 - lig);
    const v = lig - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
    return Math.round(v * 255).toString(16).padStart(2, '0');
  };
  return knownColour(`#${f(0)}${f(8)}${f(4)}`);
}

/** "Surprise me": a random harmonious look. */
export function surpriseLook(cfg: PetConfig, random: RandomSource): void {
  const h = 360 * random();
  const a = (h + 20 + 300 * random()) % 360;
  cfg.colors = {
    body: hslHex(h, 70, 94),
    accent: hslHex(a, 90, 74),
    screen: hslHex(h, 30, 13),
    eyes: hslHex((a + 150) % 360, 100, 82),
    scarf: hslHex((a + 60) % 360, 85, 68),
  };
  cfg.look.hat = pick(HATS, random);
  cfg.look.ears = pick(EARS, random);
  cfg.look.eyes = pick(EYE_SHAPES, random);
  cfg.look.scarf = random() < 0.3;
  cfg.look.glossy = random() < 0.2;
}
