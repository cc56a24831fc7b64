import type { P2 } from './shapes';

export interface EarStyle {
  profile: readonly P2[];
  x: number;
  y: number;
  tilt: number;
  d: number;
  inner: readonly [number, number, number];
  iy: number;
  iz: number;
  /** Touch zone offset above the ear's root and its radii before head scale. */
  zoneY: number;
  zoneR: readonly [number, number];
}

const cat: EarStyle = {
  profile: [
    [0, -0.09],
    [0.27, -0.05],
    [0.352, 0.08],
    [0.34, 0.19],
    [0.28, 0.32],
    [0.161, 0.524],
    [0.1, 0.592],
    [0.058, 0.618],
    [0, 0.628],
  ],
  x: 0.62,
  y: 0.484,
  tilt: 0.38,
  d: 0.65,
  inner: [0.69, 0.69, 0.45],
  iy: 0.073,
  iz: 0.217,
  zoneY: 0.26,
  zoneR: [0.29, 0.34],
};

/** Ear shapes by style; "none" has no ears and anything unknown gets cat ears. */
export const earStyles: Readonly<Record<string, EarStyle>> = {
  cat,
  bunny: {
    profile: [
      [0, -0.05],
      [0.162, 0],
      [0.205, 0.32],
      [0.195, 0.63],
      [0.151, 0.783],
      [0.09, 0.854],
      [0, 0.877],
    ],
    x: 0.42,
    y: 0.622,
    tilt: 0.25,
    d: 0.67,
    inner: [0.61, 0.82, 0.37],
    iy: 0.055,
    iz: 0.15,
    zoneY: 0.42,
    zoneR: [0.218, 0.46],
  },
  bear: {
    profile: [
      [0, -0.11],
      [0.225, -0.05],
      [0.302, 0.07],
      [0.31, 0.19],
      [0.272, 0.319],
      [0.187, 0.41],
      [0.105, 0.453],
      [0, 0.47],
    ],
    x: 0.653,
    y: 0.482,
    tilt: 0.55,
    d: 0.7,
    inner: [0.67, 0.7, 0.47],
    iy: 0.049,
    iz: 0.217,
    zoneY: 0.26,
    zoneR: [0.29, 0.34],
  },
};

export function earStyle(name: string): EarStyle | null {
  if (name === 'none') return null;
  return Object.hasOwn(earStyles, name) ? earStyles[name]! : cat;
}
