// For archive tests about sealing and limits, not message kinds: any
// object whose `k` is a durable kind passes; traces and keepsakes are refused.
import { DURABLE_MESSAGE_KINDS as DURABLE_KINDS } from '../../link/kinds';
import { isPlainObject } from '../../shared';
import type { PartnerRules } from '../archive';

const ofDurableKind = (m: unknown): m is Record<string, unknown> => isPlainObject(m) && typeof m.k === 'string' && DURABLE_KINDS.has(m.k);

export const ANY_DURABLE_KIND: PartnerRules = {
  sendable: (m) => (ofDurableKind(m) ? m : null),
  durable: (m) => ofDurableKind(m),
  clean: (m) => (ofDurableKind(m) ? m : null),
  validTrace: () => false,
  validKeepsake: () => false,
};
