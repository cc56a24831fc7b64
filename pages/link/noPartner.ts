// DOM-free. The partner side while no pair exists: nobody to hear of, nothing
// waiting, every send refused and nothing kept. A fresh object each time, so
// a window (or a test) may replace members of its own without touching another's.
import { LINK_OFF } from './linkStatus';
import { NOTHING_WAITING, type PartnerPort } from './port';

export function noPartner(): PartnerPort {
  return {
    paired: () => false,
    paused: () => false,
    role: () => null,
    pairKey: () => null,
    status: () => ({ ...LINK_OFF }),
    reconnect() {},
    partner: () => null,
    isCurrentAnger: () => false,

    send: () => false,
    gesture: () => false,
    gift: () => false,
    mood: () => false,
    note: () => false,
    night: () => false,
    beat: () => false,
    canBeat: () => false,
    forgive: () => false,

    visit: () => false,
    acceptVisit: () => false,
    callHome() {},

    waiting: () => ({ ...NOTHING_WAITING }),
    hasWaiting: () => false,
    playWaiting: () => false,
    pickUpMessage: () => false,
    pickUpWhisper: () => false,
    notes: () => [],
    markRead() {},
    putAside() {},
    chest() {},
    tick() {},

    jarCount() {},
    jarCounts: () => null,
    takeMilestone: () => null,
  };
}
