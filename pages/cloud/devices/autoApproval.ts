// Which device a trusted device may approve without its owner: only the
// partner's first computer, for the device that sent the invitation. DOM-free.
import type { StatusAnswer } from '../relayClient';
import type { PairProfile } from './profile';

export type StatusDevice = NonNullable<StatusAnswer['devices']>[number];

/**
 * The device to approve automatically, or null. The invitation this device
 * sent must have been taken (the relay no longer lists it) by its address
 * (the partner in `peers`); the partner must have exactly one device, still
 * waiting, that came from accepting an invitation; and once one device was
 * approved so (`autoApproved`), no other ever is.
 */
export function partnersFirstDevice(p: PairProfile, status: StatusAnswer): StatusDevice | null {
  if (!p.invited || status.outgoing?.id === p.invited.id) return null;
  const partner = status.peers?.find((peer) => peer.account !== p.account);
  if (!partner || partner.email.toLowerCase() !== p.invited.recipient.toLowerCase()) return null;
  const theirs = (status.devices ?? []).filter((d) => d.account === partner.account);
  const [first] = theirs;
  if (theirs.length !== 1 || !first || first.state !== 'pending' || !first.initial) return null;
  if (p.autoApproved && (p.autoApproved.id !== first.id || p.autoApproved.publicKey !== first.publicKey)) return null;
  return first;
}
