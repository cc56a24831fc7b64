// What the pet page's parts share about the pet's picture on the page. Each
// part fills in what it owns as it is installed (the desk layout its view,
// the canvas layout its relayout, the frame loop its wake); until then the
// pet stands full size and nothing is redrawn early.
import type { DeskView } from './layout/canvasLayout';

export interface DeskSurface {
  /** The visitor's width on stage (px), 0 without one. */
  guest: number;
  /** The menu's zoom of the pet (1 while it is closed). */
  menuZoom: number;
  /** The desk layout's view transform. */
  view: () => DeskView;
  /** The desk layout shows the pet small. */
  small: () => boolean;
  /** Writes the canvas layout's styles again at the next frame. */
  relayout: () => void;
  /** Draws the next frame even when nothing seems to have changed. */
  renderDue: () => void;
  /** Wakes the frame loop. */
  wake: () => void;
}

export const FULL_VIEW: DeskView = { scale: 1, shift: 0, lift: 0 };

export function deskSurface(): DeskSurface {
  return {
    guest: 0,
    menuZoom: 1,
    view: () => FULL_VIEW,
    small: () => false,
    relayout: () => {},
    renderDue: () => {},
    wake: () => {},
  };
}
