// DOM-free. The shapes the owner can start from, the other half of the half
// heart, and the twinkle that finds an empty patch of sky.
import type { SkyDrawing, SkyPoint, SkyStroke } from './drawing';
import { INK_IRIS, INK_MINT, INK_MOONLIGHT, INK_ROSE, INK_SUNBEAM } from './drawing';
import { encodeTrace } from './trace';

export type SkyShape = 'heart' | 'half' | 'us' | 'star';

export const SKY_SHAPES: readonly { name: SkyShape; label: string }[] = [
  { name: 'heart', label: 'Heart' },
  { name: 'half', label: 'Half heart' },
  { name: 'us', label: 'Us' },
  { name: 'star', label: 'Star' },
];

const SHAPE_STEP_MS = 28;
const HALF_STEP_MS = 32;
const TWINKLE_STEP_MS = 51;

const timed = (xy: readonly (readonly [number, number])[], stepMs: number): SkyPoint[] =>
  xy.map(([x, y], i) => ({ x, y, t: i * stepMs }));

function heartPoint(a: number, cx: number, cy: number, s: number): [number, number] {
  const o = (a * Math.PI) / 40;
  return [
    cx + s * 16 * Math.sin(o) ** 3,
    cy - s * (13 * Math.cos(o) - 5 * Math.cos(2 * o) - 2 * Math.cos(3 * o) - Math.cos(4 * o)),
  ];
}

function heart(cx: number, cy: number, s: number, ink: number): SkyStroke {
  const xy = Array.from({ length: 81 }, (_, a) => heartPoint(a, cx, cy, s));
  return { ink, points: timed(xy, SHAPE_STEP_MS) };
}

/** One half of the big heart: `sign` −1 draws the left half, +1 the right. */
function halfHeart(sign: 1 | -1, ink: number): SkyStroke {
  const xy = Array.from({ length: 41 }, (_, i) => heartPoint(sign * i, 180, 86, 4.68));
  return { ink, points: timed(xy, HALF_STEP_MS) };
}

function sparkle(cx: number, cy: number, r: number, ink: number): SkyStroke {
  const xy: [number, number][] = [
    [cx, cy - r], [cx + 0.22 * r, cy - 2], [cx + 0.8 * r, cy], [cx + 0.22 * r, cy + 2], [cx, cy + r],
    [cx - 0.22 * r, cy + 2], [cx - 0.8 * r, cy], [cx - 0.22 * r, cy - 2], [cx, cy - r],
  ];
  return { ink, points: timed(xy, SHAPE_STEP_MS) };
}

function star(): SkyStroke[] {
  const outline = Array.from({ length: 11 }, (_, k): [number, number] => {
    const r = k % 2 === 0 ? 72 : 35;
    return [180 + Math.sin((k * Math.PI) / 5) * r, 103 - Math.cos((k * Math.PI) / 5) * r];
  });
  return [
    { ink: INK_SUNBEAM, points: timed(outline, SHAPE_STEP_MS) },
    { ink: INK_MOONLIGHT, points: timed([[160, 92], [160, 99]], SHAPE_STEP_MS) },
    { ink: INK_MOONLIGHT, points: timed([[200, 92], [200, 99]], SHAPE_STEP_MS) },
    { ink: INK_ROSE, points: timed([[173, 105], [176, 109], [180, 110], [184, 109], [187, 105]], SHAPE_STEP_MS) },
    sparkle(78, 116, 15, INK_IRIS),
    sparkle(278, 53, 13, INK_MINT),
  ];
}

/** A fresh copy of a shape's drawing (times in ms). */
export function skyShape(name: SkyShape): SkyDrawing {
  switch (name) {
    case 'heart':
      return [heart(180, 86, 4.68, INK_ROSE), sparkle(79, 88, 15, INK_SUNBEAM), sparkle(270, 56, 14, INK_MOONLIGHT), sparkle(254, 135, 9, INK_SUNBEAM)];
    case 'half':
      return [halfHeart(-1, INK_ROSE), sparkle(73, 85, 13, INK_SUNBEAM), sparkle(272, 113, 11, INK_MOONLIGHT)];
    case 'us':
      return [heart(141, 76, 3.35, INK_MINT), heart(218, 94, 3.35, INK_ROSE), sparkle(282, 42, 15, INK_SUNBEAM), sparkle(74, 128, 9, INK_MOONLIGHT)];
    case 'star':
      return star();
  }
}

/** The right half that completes the half heart, in `ink`. */
export function finishingHalf(ink: number): SkyStroke {
  return halfHeart(1, ink);
}

/** The half heart as it travels: how an untouched half heart, and a reply finishing it, are recognised. */
export const HALF_HEART_TRACE: string = encodeTrace(skyShape('half'))!;

const TWINKLE_SPOTS: readonly (readonly [number, number])[] = [
  [290, 40], [72, 144], [86, 30], [303, 141], [160, 28], [37, 75], [221, 160], [326, 84],
];
const TWINKLE_SHAPE: readonly (readonly [number, number])[] = [
  [0, -1], [0.2, -0.18], [0.8, 0], [0.2, 0.18], [0, 1], [-0.2, 0.18], [-0.8, 0], [-0.2, -0.18], [0, -1],
];

/** A small four-pointed star in `ink` where the drawing leaves the most room. */
export function twinkle(drawing: SkyDrawing, ink: number): SkyStroke {
  let best: readonly [number, number] = TWINKLE_SPOTS[0]!;
  let room = -1;
  for (const spot of TWINKLE_SPOTS) {
    let near = 64;
    for (const s of drawing) for (const p of s.points) near = Math.min(near, Math.hypot(p.x - spot[0], p.y - spot[1]));
    if (near > room) {
      room = near;
      best = spot;
    }
  }
  const r = Math.min(13, Math.max(6, room * 0.44));
  return { ink, points: TWINKLE_SHAPE.map(([dx, dy], i) => ({ x: best[0] + dx * r, y: best[1] + dy * r, t: i * TWINKLE_STEP_MS })) };
}
