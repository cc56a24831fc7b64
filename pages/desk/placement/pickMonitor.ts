// DOM-free. Which monitor the pet window belongs to: the one under the
// window's centre, else the one under the cursor. When neither holds the
// caller asks the host which monitor it thinks holds the window.
import type { Monitor, PhysicalPosition } from '../../shared';

function contains(m: Monitor, p: PhysicalPosition): boolean {
  return (
    p.x >= m.position.x &&
    p.x < m.position.x + m.size.width &&
    p.y >= m.position.y &&
    p.y < m.position.y + m.size.height
  );
}

export function pickMonitor(
  monitors: readonly Monitor[],
  windowCentre: PhysicalPosition,
  cursor: PhysicalPosition | null,
): Monitor | null {
  const byWindow = monitors.find((m) => contains(m, windowCentre));
  if (byWindow) return byWindow;
  if (cursor) return monitors.find((m) => contains(m, cursor)) ?? null;
  return null;
}
