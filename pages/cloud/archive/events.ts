// Archive events: the archive key of a scope, and partner messages sealed
// as events (stored in the archive) or live messages (sent only to an
// online partner), and opened again with every check a received one needs.
// DOM-free.
import { isPlainObject } from '../../shared';
import { decodeCanonical, deriveKey, isUuid, openRecord, sealRecord } from '../seal';
import type { PartnerRules } from './partnerRules';
import {
  EVENT_LONGEST, LATEST_TIME, MSG_INVALID_INTERACTION, MSG_INVALID_RECORD, MSG_INVALID_TIME, MSG_TOO_LARGE,
  archiveKeyContext, eventContext, type ArchiveRow, type EventKind,
} from './records';

/** The archive key of each scope, derived once while the scope's root stays the same. */
export class ArchiveKeys {
  private readonly cache = new Map<string, { root: string; key: Promise<CryptoKey> }>();

  key(scope: string, root: string, pair: string): Promise<CryptoKey> {
    const held = this.cache.get(scope);
    if (held && held.root === root) return held.key;
    const bytes = decodeCanonical(root, 32);
    const key = deriveKey(bytes, archiveKeyContext(pair)).finally(() => bytes.fill(0));
    key.catch(() => this.cache.delete(scope));
    this.cache.set(scope, { root, key });
    return key;
  }

  forget(scope: string): void {
    this.cache.delete(scope);
  }
}

export interface SealedEvent {
  id: string;
  actor: string;
  at: number;
  cipher: string;
}

/** Seals {at, message} as `kind`; refuses a sealed text over the event limit. */
export async function sealEvent(key: CryptoKey, pair: string, actor: string, message: object, kind: EventKind, id: string, at: number): Promise<SealedEvent> {
  const cipher = await sealRecord(key, { at, message }, eventContext(pair, actor, id, kind));
  if (cipher.length > EVENT_LONGEST) throw new Error(MSG_TOO_LARGE);
  return { id, actor, at, cipher };
}

export interface OpenedEvent {
  id: string;
  actor: string;
  at: number;
  /** The cleaned message, with `sent` and `atOrigin` set to the event's time. */
  message: Record<string, unknown>;
}

/** Opens an event or live message of `pair`: its id, actor, time and the message it carries. */
export async function openEvent(
  key: CryptoKey,
  pair: string,
  row: Pick<ArchiveRow, 'id' | 'actor' | 'cipher'>,
  kind: EventKind,
  rules: PartnerRules,
): Promise<OpenedEvent> {
  if (!isUuid(row.id) || typeof row.actor !== 'string' || row.actor.length !== 36) throw new Error(MSG_INVALID_RECORD);
  const payload = await openRecord(key, row.cipher, eventContext(pair, row.actor, row.id, kind), EVENT_LONGEST);
  const at = payload.at;
  if (typeof at !== 'number' || !Number.isSafeInteger(at) || at < 0 || at > LATEST_TIME) throw new Error(MSG_INVALID_TIME);
  const message = isPlainObject(payload.message) ? rules.clean(payload.message, at) : null;
  if (!message || (kind === 'event' && !rules.durable(message))) throw new Error(MSG_INVALID_INTERACTION);
  return { id: row.id, actor: row.actor, at, message: { ...message, sent: at, atOrigin: at } };
}
