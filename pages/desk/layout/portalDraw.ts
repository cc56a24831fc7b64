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
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): { addColorStop(at: number, colour: string): void };
  createRadialGradient(x0: number, y0: number, r0: number, x1: number, y1: number, r1: number): { addColorStop(at: number, colour: string): void };
}

function rimGradient(g: PortalCanvas, rx: number): unknown {
  const grad = g.createLinearGradient(-rx, 0, rx, 0);
  for (const [at, colour] of RIM_STOPS) grad.addColorStop(at, colour);
  return grad;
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

/** The back canvas: the ring's face and both rims, the far dots and the upward glow. */
export function drawPortalBack(g: PortalCanvas, pose: PortalPose): void {
  begin(g);
  const r = pose.ring;
  if (r <= 0.001) return;
  g.globalAlpha = Math.min(1, r);
  const rx = RX * r;
  const ry = RY * r;
  // The glow rising out of the ring.
  g.save();
  g.scale(1, 154 / Math.max(1, rx));
  const glow = g.createRadialGradient(0, 0, 0, 0, 0, rx);
  glow.addColorStop(0, '#ffbeeff0');
  glow.addColorStop(0.55, '#bc8cff68');
  glow.addColorStop(1, '#9ba8ff00');
  g.fillStyle = glow;
  g.fillRect(-rx, -rx, 2 * rx, rx);
  g.restore();
  // The ring: dark face, bright rim with its glow, a fine inner rim.
  g.beginPath();
  g.ellipse(0, 0, rx, ry, 0, 0, 2 * Math.PI);
  g.fillStyle = '#31245b';
  g.fill();
  g.save();
  g.shadowColor = '#ca88ff';
  g.shadowBlur = 10;
  g.lineWidth = 4;
  g.strokeStyle = rimGradient(g, rx);
  g.stroke();
  g.restore();
  g.beginPath();
  g.ellipse(0, 0, rx * 0.82, ry * 0.74, 0, 0, 2 * Math.PI);
  g.lineWidth = 1.6;
  g.strokeStyle = '#bb95ff';
  g.stroke();
  dots(g, pose, false);
  g.globalAlpha = 1;
}

/** The front canvas: the near half of the rim over the sinking pet, the near dots and the sparkles. */
export function drawPortalFront(g: PortalCanvas, pose: PortalPose): void {
  begin(g);
  const r = pose.ring;
  if (r > 0.001) {
    g.globalAlpha = Math.min(1, r);
    const rx = RX * r;
    const ry = RY * r;
    g.beginPath();
    g.ellipse(0, 0, rx, ry, 0, 0, Math.PI);
    g.lineWidth = 5;
    g.strokeStyle = rimGradient(g, rx);
    g.stroke();
    g.beginPath();
    g.ellipse(0, 0, rx, ry, 0, 0, Math.PI);
    g.lineWidth = 1.7;
    g.strokeStyle = '#fff5fa';
    g.stroke();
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
