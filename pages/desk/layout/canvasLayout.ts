// Writes the pet canvas's transform only when something that moves it
// changed: the pet may be stepped 20 times a second while its styles stay
// the same for minutes.

/** The desk layout's view transform (shrinking into the corner, the portal). */
export interface DeskView {
  scale: number;
  shift: number;
  lift: number;
}

export interface CanvasLayoutInput {
  shift: number;
  /** How far the pet ducks, as a fraction of the pet box height. */
  duck: number;
  lift: number;
  ph: number;
  pageWidth: number;
  pageHeight: number;
  bubbleTextLength: number;
  bubbleButtons: number;
  away: boolean;
  menuZoom: number;
  view: DeskView;
}

export interface CanvasPlacement {
  /** Horizontal offset from the bottom-centre anchor (px). */
  x: number;
  /** Vertical offset, down positive (px). */
  y: number;
  scale: number;
  /** The duck offset, also used by the bubble and the hit test. */
  duckOffset: number;
}

/** Numbers in a layout key (see `updateLayoutKey`). */
export const LAYOUT_KEY_SIZE = 11;

/**
 * Writes the layout key of `i` into `key` (LAYOUT_KEY_SIZE numbers) and says
 * whether it changed: the same key means the same styles. Numbers, not a
 * text, so that a frame that changes nothing allocates nothing; fill `key`
 * with NaN to have the next frame write the styles again.
 */
export function updateLayoutKey(i: CanvasLayoutInput, key: Float64Array): boolean {
  // Every entry is written: `|` rather than `||`.
  return (
    put(key, 0, Math.round(i.shift)) |
    put(key, 1, Math.round(i.duck * i.ph - i.lift)) |
    put(key, 2, i.pageWidth) |
    put(key, 3, i.pageHeight) |
    put(key, 4, i.bubbleTextLength) |
    put(key, 5, i.bubbleButtons) |
    put(key, 6, i.away ? 1 : 0) |
    put(key, 7, i.menuZoom) |
    // The view moves the canvas too; without it a passage would never be drawn.
    put(key, 8, i.view.scale) |
    put(key, 9, Math.round(i.view.shift)) |
    put(key, 10, Math.round(i.view.lift))
  ) !== 0;
}

function put(key: Float64Array, k: number, v: number): number {
  if (key[k] === v) return 0;
  key[k] = v;
  return 1;
}

export function canvasPlacement(i: CanvasLayoutInput): CanvasPlacement {
  const duckOffset = Math.round(i.duck * i.ph - i.lift);
  return {
    x: Math.round(i.shift + i.view.shift),
    y: duckOffset - i.view.lift,
    scale: i.view.scale * i.menuZoom,
    duckOffset,
  };
}

/** The CSS transform for a placement, from the canvas's bottom-centre anchor. */
export function canvasTransform(p: CanvasPlacement): string {
  return `translate(calc(-50% + ${p.x}px), ${p.y}px) scale(${p.scale})`;
}

/**
 * A point given relative to the pet box's centre (px, y down) on the pet's
 * own canvas, before its transform: the inverse of the placement above, for
 * hit tests. The canvas scales about its bottom centre.
 */
export function canvasPoint(
  i: Pick<CanvasLayoutInput, 'duck' | 'lift' | 'ph' | 'menuZoom' | 'view'>,
  x: number,
  y: number,
): { x: number; y: number } {
  const s = i.view.scale * i.menuZoom;
  const down = Math.round(i.duck * i.ph - i.lift) - i.view.lift;
  return { x: (x - i.view.shift) / s, y: (y - down - (i.ph / 2) * (1 - s)) / s };
}
