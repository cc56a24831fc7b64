// Queueing a partner message from any page (the editor's way to send): a
// cloud pair queues a durable message of a durable kind for the archive;
// without one, a sendable message joins the legacy outbox. DOM-free.
import type { StorageLike } from '../../shared';
import { isDurable, sendableMessage, type Message } from '../kinds';
import { queueLegacy } from './outbox';

export interface QueueTarget {
  store: StorageLike | null;
  now(): number;
  /** The archive's queue while a cloud pair counts; null without one. */
  cloud: { queue(message: unknown): { id: string; at: number } | false } | null;
}

export function queueMessage(t: QueueTarget, message: Message, durable = true): { id: string; at: number } | false {
  if (t.cloud) return durable && isDurable(message) ? t.cloud.queue(message) : false;
  if (!sendableMessage(message, t.now())) return false;
  return queueLegacy(t.store, message, durable, t.now());
}
