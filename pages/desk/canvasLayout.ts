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

/** The layout key: the same key means the same styles. */
export function canvasLayoutKey(i: CanvasLayoutInput): string {
  const duckOffset = Math.round(i.duck * i.ph - i.lift);
  return [
    Math.round(i.shift),
    duckOffset,
    i.pageWidth,
    i.pageHeight,
    i.bubbleTextLength,
    i.bubbleButtons,
    i.away ? 1 : 0,
    i.menuZoom,
    // The view moves the canvas too; without it a passage would never be drawn.
    i.view.scale,
    Math.round(i.view.shift),
    Math.round(i.view.lift),
  ].join(' ');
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
