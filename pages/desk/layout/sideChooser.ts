// DOM-free. Which bottom corner the pet takes: away from the active window
// when it covers a corner, away from a text caret near the bottom, and away
// from a corner the owner's cursor lingers in. Desktop logical px.
import type { Workspace } from '../placement/petPlacement';

export type Side = 'left' | 'right';

export interface SideChoice {
  side: Side;
  /** The dock x of that side. */
  x: number;
  /** Both corners are covered. */
  covered: boolean;
  /** The caret is near the bottom of the work area. */
  typing: boolean;
  /** The side the caret is on when text is near a corner, else null. */
  textSide: Side | null;
  /** The pet should shrink (or hide) in its corner. */
  small: boolean;
}

export interface SideQuery {
  ws: Workspace;
  size: number;
  corner: Side;
  avoid: Side | null;
  expanded: boolean;
  previous: Side | null;
  /** Width of a visiting pet beside ours (px), 0 without one. */
  guest: number;
}

const other = (s: Side): Side => (s === 'left' ? 'right' : 'left');

/** The corner zone of the work area: half footprint, zone width and height. */
export function cornerZone(ws: Workspace, size: number, guest = 0): { hf: number; width: number; height: number } {
  const hf = Math.min((ws.right - ws.left) / 2, 115 * size + 12);
  return { hf, width: Math.max(245, 2 * hf + guest), height: 271 * size + 110 };
}

export function chooseSide(q: SideQuery): SideChoice {
  const { ws, size } = q;
  const { hf, width: T, height: Z } = cornerZone(ws, size, q.guest);
  const dockX = (s: Side) => (s === 'left' ? ws.left + hf : ws.right - hf);
  const a = ws.active;
  const low = a !== null && a.b > ws.bottom - Z;
  const coveredSide = (s: Side) => low && (s === 'left' ? a!.l < ws.left + T : a!.r > ws.right - T);
  const leftCovered = coveredSide('left');
  const rightCovered = coveredSide('right');
  const isCovered = (s: Side) => (s === 'left' ? leftCovered : rightCovered);
  const both = leftCovered && rightCovered;

  const caret = a?.caret ?? null;
  const typing = caret !== null && caret[0] >= ws.left && caret[0] <= ws.right && caret[1] >= ws.bottom - Z - 88 && caret[1] <= ws.bottom + 10;
  const width = ws.right - ws.left;
  let textSide: Side | null = null;
  if (typing) {
    const edge = Math.min(caret![0] - ws.left, ws.right - caret![0]);
    if (edge < Math.min(T + 72, width / 2 - 40)) textSide = caret![0] < ws.left + width / 2 ? 'left' : 'right';
  }
  const avoid = textSide ?? q.avoid;

  let side = q.corner;
  if (isCovered(side) && !isCovered(other(side))) side = other(side);
  if (both && q.previous !== null) side = q.previous;
  if (avoid === side && (both || !isCovered(other(side)) || typing)) side = other(side);

  return { side, x: dockX(side), covered: both, typing, textSide, small: !q.expanded && (both || isCovered(side)) };
}

/** How the canvas is drawn: scale, horizontal shift and lift above the floor (px). */
export interface DeskViewTransform {
  scale: number;
  shift: number;
  lift: number;
}

/** The small pet tucked into its corner. */
export function pocketView(size: number, side: Side, workHeight: number): DeskViewTransform {
  const shift = 115 * size + 12 - 44;
  return { scale: Math.min(1, 0.32 / size), shift: side === 'left' ? -shift : shift, lift: Math.min(126, Math.round(workHeight * 0.16)) };
}
