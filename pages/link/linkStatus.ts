// DOM-free. The pair link's connection as both windows show it: the socket's
// state and whether the partner is online (the cloud connection's record),
// and the line of text for it.
import type { LinkStatus } from '../cloud';

export type { LinkState, LinkStatus } from '../cloud';

export const LINK_OFF: Readonly<LinkStatus> = Object.freeze({ state: 'off', peer: false });

/** The status line: paused delivery first, then the socket and the partner. */
export function linkStatusText(status: LinkStatus, paused: boolean): string {
  if (paused) return 'Delivery paused';
  if (status.state === 'on') return status.peer ? 'Partner online' : 'Partner offline';
  if (status.state === 'connecting') return 'Connecting…';
  return 'Offline · messages queue here';
}
