// Queued cloud messages: any page may queue a durable partner message under
// "nibbo.cloud.out." and a UUID; the archive sync run turns them into rows.
// DOM-free.
import { STORAGE_KEYS, loadJson, loadText, type Clock, type StorageLike } from '../../shared';
import { queuedMessageKeys, readProfilePointer } from '../devices';
import type { PartnerRules } from './partnerRules';
import { readQueued, type QueuedMessage } from './records';

/** Queues `message` for the active pair; {id, at}, or false when it cannot be queued or storage refused it. */
export function queueCloudMessage(
  store: StorageLike | null,
  relay: string | null,
  account: string | null,
  message: unknown,
  rules: PartnerRules,
  clock: Clock,
): { id: string; at: number } | false {
  const pointer = readProfilePointer(store, relay, account);
  if (!pointer || !pointer.connected || !store) return false;
  const sendable = rules.sendable(message);
  if (!sendable || !rules.durable(sendable)) return false;
  const id = crypto.randomUUID();
  // Messages queued within one millisecond keep their order: each takes a time of its own.
  const taken = new Set(listQueued(store, pointer.account, pointer.pair).map((q) => q.at));
  let at = clock.now();
  while (taken.has(at)) at++;
  const key = STORAGE_KEYS.cloudOutPrefix + id;
  const text = JSON.stringify({ account: pointer.account, pair: pointer.pair, at, message });
  try {
    store.setItem(key, text);
  } catch {
    return false;
  }
  return loadText(key, store) === text ? { id, at } : false;
}

/** The queued messages of this pair and account, oldest first, at most `limit`. */
export function listQueued(store: StorageLike | null, account: string, pair: string, limit = Infinity): QueuedMessage[] {
  const out: QueuedMessage[] = [];
  for (const key of queuedMessageKeys(store, account, pair)) {
    const q = readQueued(key.slice(STORAGE_KEYS.cloudOutPrefix.length), loadJson(key, null, store));
    if (q) out.push(q);
  }
  out.sort((a, b) => a.at - b.at || (a.id < b.id ? -1 : 1));
  return out.slice(0, limit);
}

export const queuedKey = (id: string): string => STORAGE_KEYS.cloudOutPrefix + id;
