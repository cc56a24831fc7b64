import type { Texture } from 'three';
import { BADGE_KINDS, badgesDraw } from './badgesDraw';
import { faceCanvasColour } from '../face/canvasColour';
import { defaultCanvasFactory, type CanvasFactory } from '../rig/kit';
import { canvasPicture } from './symbolsTexture';

export const DEFAULT_BADGE_COLOUR = '#ff7fae';

/** The kind a badge is drawn as: its own picture, or the plain heart. */
export function badgeKind(kind: string): string {
  return BADGE_KINDS.includes(kind) ? kind : 'heart';
}

/** The 128 × 128 mood badge picture in a colour (checked; a bad one falls back to pink). */
export function moodBadgeTexture(kind: string, colour: string, make: CanvasFactory = defaultCanvasFactory(), readable = false): Texture | null {
  const c = faceCanvasColour(colour, DEFAULT_BADGE_COLOUR);
  return canvasPicture(128, make, readable, (ctx) => (badgesDraw(ctx, badgeKind(kind), c), true));
}
