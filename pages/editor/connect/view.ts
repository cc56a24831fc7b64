// DOM-free. What the Connect page shows for a connection state: which step
// the pairing is at, the partner, the requests both ways, and the computers
// of the pair split into those waiting for this owner and the trusted ones.
import type { ConnectionState, DeviceView, ProfilePointer } from '../../cloud';

export type PairStep =
  /** The relay lacks connection requests. */
  | 'update'
  /** No pair yet, or a pair whose partner has not joined: invite or accept. */
  | 'connect'
  /** The request was accepted here; the partner's computer finishes the connection. */
  | 'finishing'
  /** A further computer of a paired account, waiting for a trusted one to approve it. */
  | 'approve'
  /** This computer is trusted and the pair is in use. */
  | 'ready';

export interface ConnectView {
  step: PairStep;
  /** The partner's sign-in address, when the partner has joined. */
  partner: string | null;
  incoming: readonly { id: string; sender: string }[];
  outgoing: { id: string; recipient: string } | null;
  /** This account's other computers waiting for approval (the owner compares their codes). */
  waiting: readonly DeviceView[];
  /** The pair's computers that hold its root. */
  trusted: readonly DeviceView[];
  /** This computer may end the pairing. */
  canLeave: boolean;
  /** Whether the pairing can be handled from here (revoking, ending). */
  setUp: boolean;
}

/** This computer is set up: trusted, named by the profile pointer, and its copy of the archive has been chosen. */
export function isSetUp(state: ConnectionState, pointer: ProfilePointer | null): boolean {
  const { local, remote, sync } = state;
  if (!local?.trusted || !local.root || remote.deviceState !== 'trusted' || remote.pair !== local.pair) return false;
  if (pointer?.pair !== local.pair) return false;
  return sync === null || sync.choice !== null || sync.paused;
}

export function connectView(state: ConnectionState, pointer: ProfilePointer | null, devices: readonly DeviceView[]): ConnectView {
  const { login, remote } = state;
  const setUp = isSetUp(state, pointer);
  const partnerPeer = (remote.peers ?? []).find((p) => p.account !== login.user);
  const partner = partnerPeer ? partnerPeer.email || null : null;
  const base = {
    partner,
    incoming: remote.incoming ?? [],
    outgoing: remote.outgoing ?? null,
    waiting: setUp ? devices.filter((d) => d.ownAccount && !d.thisDevice && d.state === 'pending') : [],
    // An approved computer holds the root already: it is listed, and can be revoked, before it activates.
    trusted: setUp ? devices.filter((d) => d.state === 'trusted' || d.state === 'approved') : [],
    canLeave: remote.canLeave === true,
    setUp,
  };
  let step: PairStep;
  if (remote.emailRequests !== true) step = 'update';
  else if (!remote.pair || (setUp && !partnerPeer)) step = 'connect';
  else if (!setUp) step = remote.initial === true ? 'finishing' : 'approve';
  else step = 'ready';
  return { step, ...base };
}
