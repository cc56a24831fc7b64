// DOM-free. The pair link's connection as both windows show it: the state of
// the socket, whether the partner is online, and the line of text for it.

export type LinkState = 'off' | 'connecting' | 'on';

export interface LinkStatus {
  state: LinkState;
  /** The partner's pet is online. */
  peer: boolean;
}

export const LINK_OFF: Readonly<LinkStatus> = Object.freeze({ state: 'off', peer: false });

/** The status line: paused delivery first, then the socket and the partner. */
export function linkStatusText(status: LinkStatus, paused: boolean): string {
  if (paused) return 'Delivery paused';
  if (status.state === 'on') return status.peer ? 'Partner online' : 'Partner offline';
  if (status.state === 'connecting') return 'Connecting…';
  return 'Offline · messages queue here';
}
