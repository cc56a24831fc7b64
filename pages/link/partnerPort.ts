// DOM-free. The one way a window gets its partner side. The pet window's port
// runs the pair link and plays what arrives; the editor's queues messages in
// local storage for the pet window to send. Until a pair can be made, both
// get the side with no partner.
import type { StorageLike } from '../shared';
import { noPartner } from './noPartner';
import type { PartnerPort } from './port';
import type { PartnerStage } from './stage';

export interface PartnerEnv {
  /** Which window asks: only the pet window opens the link. */
  window: 'pet' | 'editor';
  store: StorageLike | null;
  now: () => number;
  /** The pet window's desk, where partner moments play (made after the port, so asked for when needed). */
  stage?: () => PartnerStage | null;
  /** One of the pet memory's counters ("notes", "kisses", "hugs", "sent"). */
  bump?(counter: string): void;
}

export function createPartnerPort(_env: PartnerEnv): PartnerPort {
  return noPartner();
}
