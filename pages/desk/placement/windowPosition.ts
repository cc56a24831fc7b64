// DOM-free. The window position actually sent to the host for where the pet
// stands. The window never leaves the work area, but the pet may reach closer
// to the edge than the window can go: the difference becomes the canvas
// `shift`.
import type { Bounds } from './monitorBounds';

/** Where a parked window waits while a full-screen program runs. */
export const PARKED = -30000;

export interface WindowPositionInput {
  /** Window x at which the pet stands centred (physical px). */
  x: number;
  y: number;
  /** Scale factor of the monitor under the window. */
  d: number;
  bounds: Bounds;
  /** A drag that left the monitor: the window follows the cursor unclamped. */
  crossing: boolean;
  /** Menu side: 1 right of the pet, −1 left, 0 none. */
  menuSide: number;
  /** The menu's extra window width (logical px). */
  menuExtraWidth: number;
  hidden: boolean;
}

export interface WindowPositionResult {
  /** Whole physical pixels to send. */
  x: number;
  y: number;
  /** Offset of the pet's centre from the window's centre (logical px). */
  shift: number;
}

export function windowPosition(p: WindowPositionInput): WindowPositionResult {
  const { bounds: b } = p;
  const sent = p.crossing
    ? p.x
    : Math.min(Math.max(p.x + (p.menuSide * p.menuExtraWidth * p.d) / 2, b.l), Math.max(b.l, b.r));
  const shift = (p.x - sent) / p.d;
  if (p.hidden) return { x: PARKED, y: PARKED, shift };
  return { x: Math.round(sent), y: Math.round(p.y), shift };
}
