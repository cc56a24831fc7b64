// Where the speech bubble and the "away" marker stand over the pet, in page
// pixels. Pure: the page measures the bubble and writes the styles.
import { clamp } from '../../shared';

export interface BubbleLayoutInput {
  pageWidth: number;
  pageHeight: number;
  /** Offset of the pet's centre from the page centre. */
  shift: number;
  ph: number;
  /** Head line as a fraction of the pet box height. */
  headLine: number;
  /** Duck offset of the canvas (px, down positive). */
  duckOffset: number;
  lift: number;
  /** An asking bubble follows the pet's lift; others its duck. */
  asking: boolean;
  width: number;
  height: number;
}

export interface BubblePlacement {
  left: number;
  bottom: number;
  /** Where the tail points, from the bubble's left edge. */
  tail: number;
}

export function bubblePlacement(i: BubbleLayoutInput): BubblePlacement {
  const petX = i.pageWidth / 2 + i.shift;
  const c = i.asking ? Math.round(i.lift) : -i.duckOffset;
  const bottom = Math.min(Math.round(i.ph * i.headLine) + c, i.pageHeight - i.height - 6);
  const left = clamp(petX - i.width / 2, 6, Math.max(6, i.pageWidth - i.width - 6));
  const tail = clamp(petX - left, 18, Math.max(18, i.width - 18));
  return { left: Math.round(left), bottom, tail: Math.round(tail) };
}

/** The marker where the pet stood while it is away: centred, 4 px inside the page. */
export function awayPlacement(
  pageWidth: number,
  shift: number,
  view: { shift: number; lift: number },
  width: number,
): { left: number; bottom: number } {
  const centre = pageWidth / 2 + shift + view.shift;
  const left = clamp(centre - width / 2, 4, Math.max(4, pageWidth - width - 4));
  return { left: Math.round(left), bottom: view.lift === 0 ? 14 : Math.round(view.lift) };
}
