// The partner's pet visiting this desk: a second rig with the partner's look
// that walks in, stays and walks off again.
import type { GuestStage } from '../../link';
import type { Behaviour } from '../behaviour/behaviour';

export function createGuestStage(_b: Behaviour): GuestStage {
  return {
    arrive() {},
    leave() {},
    present: () => false,
  };
}
