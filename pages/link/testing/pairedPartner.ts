// A partner side for tests: paired (unless told otherwise), recording every
// message it is handed, and refusing them all while `queues` is false.
import type { PairRole } from '../../shared';
import type { PartnerMessage } from '../messages';
import { noPartner } from '../noPartner';
import type { PartnerPort } from '../port';

export interface PairedPartnerOptions {
  queues?: boolean;
  paired?: boolean;
  paused?: boolean;
  role?: PairRole;
}

export type RecordingPartner = PartnerPort & { sent: PartnerMessage[]; queues: boolean };

export function pairedPartner(o: PairedPartnerOptions = {}): RecordingPartner {
  const paired = o.paired ?? true;
  const p: RecordingPartner = {
    ...noPartner(),
    sent: [],
    queues: o.queues ?? true,
    paired: () => paired,
    paused: () => o.paused ?? false,
    role: () => (paired ? o.role ?? 'a' : null),
    pairKey: () => (paired ? 'pair-1' : null),
    send: (m) => {
      if (!p.queues) return false;
      p.sent.push(m);
      return true;
    },
  };
  return p;
}
