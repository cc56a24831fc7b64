// The editor's way to the partner. The pet window owns the relay connection;
// the editor only queues messages, through the link the partner-link code
// installs here. Until a pair exists there is no link and delivery is not usable.
import type { PairRole } from '../shared';

/** A partner message as the editor queues it ({k "task", …}, {k "ack", …}, {k "rem", …}, {k "note", …}). */
export type PartnerMessage = { k: string } & Record<string, unknown>;

export interface PartnerLink {
  /** A pair exists, it is the one the page was drawn for, and delivery is not paused. */
  usable(): boolean;
  /** Delivery is paused by the owner. */
  paused(): boolean;
  /** The owner's pair role, or null without a pair. */
  role(): PairRole | null;
  /** Queues a message; false when it could not be queued. */
  send(message: PartnerMessage): boolean;
}

export const NO_PARTNER: PartnerLink = {
  usable: () => false,
  paused: () => false,
  role: () => null,
  send: () => false,
};

let link: PartnerLink = NO_PARTNER;

/** Installed by the partner-link code once a pair exists. */
export function setPartnerLink(next: PartnerLink | null): void {
  link = next ?? NO_PARTNER;
}

export function partnerLink(): PartnerLink {
  return link;
}
