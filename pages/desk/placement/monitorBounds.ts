// DOM-free. Where the pet window may stand on one monitor, in physical desktop
// pixels.
import type { Monitor, PhysicalPosition, PhysicalSize } from '../../shared';

export interface Bounds {
  /** Lowest window x (left edge of the work area). */
  l: number;
  /** Highest window x (right edge of the work area minus the window width). */
  r: number;
  /** Window y with the pet standing on the floor of the work area. */
  floor: number;
  /** Top of the work area. */
  top: number;
  /** Left and right edges of the whole monitor. */
  ml: number;
  mr: number;
}

/** Until a monitor is known the window may go anywhere. */
export const OPEN_BOUNDS: Readonly<Bounds> = Object.freeze({
  l: 0,
  r: 100000,
  floor: 100000,
  top: 0,
  ml: -1e9,
  mr: 1e9,
});

/** Taskbar height assumed on a monitor that reports no work area (logical px). */
const ASSUMED_TASKBAR = 48;

/** The monitor's work area, or the monitor less an assumed bottom taskbar. */
export function workAreaOf(m: Monitor): { position: PhysicalPosition; size: PhysicalSize } {
  const wa = m.workArea as Monitor['workArea'] | null | undefined;
  if (wa && wa.size && wa.size.width > 0 && wa.size.height > 0) return wa;
  const bar = Math.round(ASSUMED_TASKBAR * (m.scaleFactor || 1));
  return {
    position: { x: m.position.x, y: m.position.y },
    size: { width: m.size.width, height: Math.max(0, m.size.height - bar) },
  };
}

/** Bounds of a window of the given physical size on a monitor. */
export function monitorBounds(m: Monitor, winWidth: number, winHeight: number): Bounds {
  const wa = workAreaOf(m);
  return {
    l: wa.position.x,
    r: wa.position.x + wa.size.width - winWidth,
    floor: wa.position.y + wa.size.height - winHeight,
    top: wa.position.y,
    ml: m.position.x,
    mr: m.position.x + m.size.width,
  };
}
