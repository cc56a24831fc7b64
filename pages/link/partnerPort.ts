// DOM-free. The one way a window gets its partner side. The pet window's port
// runs the pair link and plays what arrives; the editor's queues messages in
// local storage for the pet window to send. Until a pair can be made, both
// get the side with no partner.
import type { StorageLike } from '../shared';
import { noPartner } from './noPartner';
import type { PartnerPort } from './port';

export interface PartnerEnv {
  /** Which window asks: only the pet window opens the link. */
  window: 'pet' | 'editor';
  store: StorageLike | null;
  now: () => number;
}

export function createPartnerPort(_env: PartnerEnv): PartnerPort {
  return noPartner();
}
