// The desk's side of the partner: the gates that say when a partner moment may
// play, and where its scenes, bubbles and the visiting pet are put on the desk.
import type { PartnerStage } from '../../link';
import type { Behaviour } from '../behaviour/behaviour';
import { createGuestStage } from '../visits/guest';

export function createPartnerStage(b: Behaviour): PartnerStage {
  return {
    canPlay: () => false,
    canPlayGesture: () => false,
    onDelivery() {},
    showWaiting() {},
    showVisit() {},
    play: (scene, arg) => b.life.start(scene, arg),
    stop() {},
    react() {},
    home() {},
    openSide: () => 1,
    endGrump() {},
    showChest() {},
    heartbeat() {},
    away: () => b.state.away !== null,
    dnd: () => b.state.dnd,
    guest: createGuestStage(b),
  };
}
