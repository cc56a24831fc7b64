// DOM-free. Draws the corner portal's ring of light on its two canvases: the
// back one behind the pet (the ring, its far rim and the upward glow) and the
// front one over it (the near rim, so the pet sinks into the ring). Both are
// 548 × 420 pixels for a 274 × 210 field drawn at 2×, around the ring's
// centre at (137, 193).
import type { PortalPose } from './portal';

export const PORTAL_FIELD = { width: 274, height: 210, ox: 137, oy: 193 } as const;
export const PORTAL_PIXELS = { width: 548, height: 420 } as const;

const RX = 102;
const RY = 11.5;
const DOTS = 9;
const SPARKLES = ['#ffe8a0', '#a1fff1', '#ffb9dc'] as const;
const RIM_STOPS: ReadonlyArray<readonly [number, string]> = [
  [0, '#fff3be'],
  [0.24, '#ff98c5'],
  [0.58, '#c3a6ff'],
  [0.86, '#7cefe4'],
  [1, '#feffff'],
];

/** The part of a canvas 2D context the drawing uses. */
export interface PortalCanvas {
  globalAlpha: number;
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  shadowColor: string;
  shadowBlur: number;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  clearRect(x: number, y: number, w: number, h: number): void;
  save(): void;
  restore(): void;
  beginPath(): void;
  closePath(): void;
  ellipse(x: number, y: number, rx: number, ry: number, rotation: number, start: number, end: number, ccw?: boolean): void;
  arc(x: number, y: number, r: number, start: number, end: number): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  quadraticCurveTo(cx: number, cy: number, x: number, y: number): void;
  fill(): void;
  stroke(): void;
  fillRect(x: number, y: number, w: number, h: number): void;
  scale(x: number, y: number): void;
  drawImage(image: never, dx: number, dy: number, dw: number, dh: number): void;
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): { addColorStop(at: number, colour: string): void };
  createRadialGradient(x0: number, y0: number, r0: number, x1: number, y1: number, r1: number): { addColorStop(at: number, colour: string): void };
}

/**
 * A picture painted once and then drawn scaled every frame: the blurred rim
 * and the gradients cost a software canvas several milliseconds a frame.
 * Its box is in field units around the ring's centre.
 */
interface SpriteBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

const GLOW_BOX: SpriteBox = { left: -RX, top: -154, width: 2 * RX, height: 154 };
const RING_BOX: SpriteBox = { left: -RX - 14, top: -RY - 14, width: 2 * RX + 28, height: 2 * RY + 28 };
const RIM_BOX: SpriteBox = { left: -RX - 4, top: -4, width: 2 * RX + 8, height: RY + 8 };

/** Makes a blank picture of that many pixels to paint a sprite on, with the value `drawImage` takes. */
export type SpriteMaker = (width: number, height: number) => { g: PortalCanvas; image: unknown } | null;

export interface PortalSprites {
  glow: unknown;
  ring: unknown;
  rim: unknown;
}

function paint(make: SpriteMaker, box: SpriteBox, draw: (g: PortalCanvas) => void): unknown {
  const s = make(2 * box.width, 2 * box.height);
  if (!s) return null;
  s.g.setTransform(2, 0, 0, 2, -2 * box.left, -2 * box.top);
  draw(s.g);
  return s.image;
}

function rimGradient(g: PortalCanvas, rx: number): unknown {
  const grad = g.createLinearGradient(-rx, 0, rx, 0);
  for (const [at, colour] of RIM_STOPS) grad.addColorStop(at, colour);
  return grad;
}

/** The three sprites at full ring size; null where a picture could not be made. */
export function paintPortalSprites(make: SpriteMaker): PortalSprites {
  const glow = paint(make, GLOW_BOX, (g) => {
    // The glow rising out of the ring: a radial fade squeezed to its height.
    g.scale(1, 154 / RX);
    const grad = g.createRadialGradient(0, 0, 0, 0, 0, RX);
    grad.addColorStop(0, '#ffbeeff0');
    grad.addColorStop(0.55, '#bc8cff68');
    grad.addColorStop(1, '#9ba8ff00');
    g.fillStyle = grad;
    g.fillRect(-RX, -RX, 2 * RX, RX);
  });
  const ring = paint(make, RING_BOX, (g) => {
    // The dark face, the bright rim with its glow, a fine inner rim.
    g.beginPath();
    g.ellipse(0, 0, RX, RY, 0, 0, 2 * Math.PI);
    g.fillStyle = '#31245b';
    g.fill();
    g.save();
    g.shadowColor = '#ca88ff';
    g.shadowBlur = 20;
    g.lineWidth = 4;
    g.strokeStyle = rimGradient(g, RX);
    g.stroke();
    g.restore();
    g.beginPath();
    g.ellipse(0, 0, RX * 0.82, RY * 0.74, 0, 0, 2 * Math.PI);
    g.lineWidth = 1.6;
    g.strokeStyle = '#bb95ff';
    g.stroke();
  });
  const rim = paint(make, RIM_BOX, (g) => {
    // The near half of the rim, over the pet.
    g.beginPath();
    g.ellipse(0, 0, RX, RY, 0, 0, Math.PI);
    g.lineWidth = 5;
    g.strokeStyle = rimGradient(g, RX);
    g.stroke();
    g.beginPath();
    g.ellipse(0, 0, RX, RY, 0, 0, Math.PI);
    g.lineWidth = 1.7;
    g.strokeStyle = '#fff5fa';
    g.stroke();
  });
  return { glow, ring, rim };
}

function sprite(g: PortalCanvas, image: unknown, box: SpriteBox, sx: number, sy: number): void {
  if (image === null) return;
  g.drawImage(image as never, box.left * sx, box.top * sy, box.width * sx, box.height * sy);
}

/** Where the rim's dots are: angle offset, from the phase progress and direction. */
function dotOffset(pose: PortalPose): number {
  return pose.phase === 'leaving' ? (2 * pose.p - 2) * pose.dir : 4 * pose.p * pose.dir;
}

function dots(g: PortalCanvas, pose: PortalPose, near: boolean): void {
  const r = pose.ring;
  const off = dotOffset(pose);
  g.fillStyle = '#fffde0';
  for (let i = 0; i < DOTS; i++) {
    const a = off + (i * 2 * Math.PI) / DOTS;
    // The lower half of the ellipse is the side toward the viewer.
    if (Math.sin(a) > 0 !== near) continue;
    g.beginPath();
    g.arc(Math.cos(a) * RX * r, Math.sin(a) * RY * r, (i % 3 === 0 ? 3.2 : 1.8) * r, 0, 2 * Math.PI);
    g.fill();
  }
}

function sparkle(g: PortalCanvas, x: number, y: number, s: number): void {
  g.beginPath();
  g.moveTo(x, y - s);
  g.quadraticCurveTo(x, y, x + s, y);
  g.quadraticCurveTo(x, y, x, y + s);
  g.quadraticCurveTo(x, y, x - s, y);
  g.quadraticCurveTo(x, y, x, y - s);
  g.closePath();
  g.fill();
}

function begin(g: PortalCanvas): void {
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.clearRect(0, 0, PORTAL_PIXELS.width, PORTAL_PIXELS.height);
  g.setTransform(2, 0, 0, 2, 2 * PORTAL_FIELD.ox, 2 * PORTAL_FIELD.oy);
}

/** The back canvas: the upward glow, the ring's face and rims, the far dots. */
export function drawPortalBack(g: PortalCanvas, pose: PortalPose, sprites: PortalSprites): void {
  begin(g);
  const r = pose.ring;
  if (r <= 0.001) return;
  g.globalAlpha = Math.min(1, r);
  // The glow keeps its height; the ring grows and shrinks as a whole.
  sprite(g, sprites.glow, GLOW_BOX, r, 1);
  sprite(g, sprites.ring, RING_BOX, r, r);
  dots(g, pose, false);
  g.globalAlpha = 1;
}

/** The front canvas: the near half of the rim over the sinking pet, the near dots and the sparkles. */
export function drawPortalFront(g: PortalCanvas, pose: PortalPose, sprites: PortalSprites): void {
  begin(g);
  const r = pose.ring;
  if (r > 0.001) {
    g.globalAlpha = Math.min(1, r);
    sprite(g, sprites.rim, RIM_BOX, r, r);
    dots(g, pose, true);
  }
  if (pose.phase === 'arriving') {
    const a = Math.sin(Math.PI * pose.glint);
    if (a > 0.001) {
      g.globalAlpha = a;
      for (let i = 0; i < 7; i++) {
        // Spread over the ring, each rising at its own pace.
        const x = (i / 6 - 0.5) * 150 + (i % 2 ? 9 : -9);
        const y = -18 - pose.glint * (70 + 16 * ((i * 5) % 7));
        g.fillStyle = SPARKLES[i % 3]!;
        sparkle(g, x, y, 3.5 + (i % 3));
      }
    }
  }
  g.globalAlpha = 1;
}
