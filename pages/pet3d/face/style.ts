import type { PetColors, PetLook } from '../../shared';

/** The colours a face is drawn in. */
export type FaceColours = Pick<PetColors, 'accent' | 'eyes' | 'screen'>;

/** What of the pet's look changes its face. */
export type FaceLook = Pick<PetLook, 'style' | 'eyes' | 'cheeks'>;

/** Everything the eye, mouth and screen drawings need besides the mood. */
export interface FaceStyle {
  colours: FaceColours;
  look: FaceLook;
  /** Rosy cheek strength: 0 with cheeks off, 0.8 for "boy", else 1. */
  cheek: number;
  lashes: boolean;
}

export function faceStyle(colours: FaceColours, look: FaceLook): FaceStyle {
  return {
    colours,
    look,
    cheek: !look.cheeks ? 0 : look.style === 'boy' ? 0.8 : 1,
    lashes: look.style !== 'boy',
  };
}
