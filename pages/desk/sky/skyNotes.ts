// Sky notes on the desk: the partner's drawing traced in the sky bubble while
// the pet's hand follows the pen.
import type { PartnerNote } from '../../link';
import type { Behaviour } from '../behaviour/behaviour';

export interface SkyNotes {
  /** Plays a drawing, from a received note or (note null) the editor's preview; false when refused. */
  play(trace: string, note: PartnerNote | null): boolean;
}

export function createSkyNotes(_b: Behaviour): SkyNotes {
  return { play: () => false };
}
