// What the archive needs to know of partner messages: which may be sent,
// which are durable, and whether a received one is well formed at its
// reference time. The pair link's own message rules take this place once
// they exist; until then any object whose `k` is a durable kind passes, and
// pet data holding sky-note traces or keepsakes is refused. DOM-free.
import { isPlainObject } from '../../shared';
import { DURABLE_KINDS } from './records';

export interface PartnerRules {
  /** The message when it may be sent, else null. */
  sendable(message: unknown): Record<string, unknown> | null;
  /** Whether the message is of a durable kind. */
  durable(message: Record<string, unknown>): boolean;
  /** The message cleaned for its reference time, or null when it breaks its kind's rules. */
  clean(message: unknown, at: number): Record<string, unknown> | null;
  /** Whether an inbox entry's sky-note trace is valid. */
  validTrace(trace: unknown): boolean;
  /** Whether an inbox entry's keepsake is valid. */
  validKeepsake(keepsake: unknown): boolean;
}

const ofDurableKind = (m: unknown): m is Record<string, unknown> => isPlainObject(m) && typeof m.k === 'string' && DURABLE_KINDS.has(m.k);

/** Any object of a durable kind; traces and keepsakes are not yet recognised. */
export const DURABLE_KIND_RULES: PartnerRules = {
  sendable: (m) => (ofDurableKind(m) ? m : null),
  durable: (m) => ofDurableKind(m),
  clean: (m) => (ofDurableKind(m) ? m : null),
  validTrace: () => false,
  validKeepsake: () => false,
};
