// The partner's pet visiting this desk: a second rig with the partner's look
// that walks in, stays and walks off again (the visits hold it).
import type { GuestStage } from '../../link';
import type { Behaviour } from '../behaviour/behaviour';
import { createVisits } from './visits';

export function createGuestStage(b: Behaviour): GuestStage {
  return createVisits(b).guest;
}
