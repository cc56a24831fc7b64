// DOM-free. The pet window's footprint, all in logical pixels. Everything on
// the desk is sized from the owner's pet size so that a bigger pet gets a
// bigger window, but never one smaller than the room its bubble and menu need.
import { PET_BOX_HEIGHT, PET_BOX_WIDTH } from '../../shared';

export { PET_BOX_HEIGHT, PET_BOX_WIDTH } from '../../shared';

/** How close (as a fraction of the pet's width) its centre may come to an edge. */
export const REACH = 0.37;

export interface Footprint {
  /** Pet box width and height. */
  pw: number;
  ph: number;
  /** Canvas width (the pet box plus room for a visitor on each side). */
  cw: number;
  /** Window width and height. */
  w: number;
  h: number;
}

/** Visitor width while a partner's pet is on stage. */
export function guestWidth(size: number): number {
  return Math.round(0.74 * PET_BOX_WIDTH * size);
}

// The frame loop asks several times a frame, nearly always for the same sizes.
let last: { size: number; guest: number; menuW: number; menuH: number; fp: Readonly<Footprint> } | null = null;

/**
 * Window and canvas sizes for a pet size, visitor width and the extra room an
 * open menu asks for.
 */
export function footprint(size: number, guest = 0, menuExtraWidth = 0, menuExtraHeight = 0): Readonly<Footprint> {
  if (last && last.size === size && last.guest === guest && last.menuW === menuExtraWidth && last.menuH === menuExtraHeight) return last.fp;
  const pw = Math.round(PET_BOX_WIDTH * size);
  const ph = Math.round(PET_BOX_HEIGHT * size);
  const fp = Object.freeze({
    pw,
    ph,
    cw: pw + 2 * guest,
    w: Math.max(pw, 300) + 2 * guest + menuExtraWidth,
    h: Math.max(308, ph + 110) + menuExtraHeight,
  });
  last = { size, guest, menuW: menuExtraWidth, menuH: menuExtraHeight, fp };
  return fp;
}
