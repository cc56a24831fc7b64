// The pet window's receive wrapper: a cloud message (it has an id) reaches
// the filing once, its id noted in "nibbo.cloud.delivered" after it was
// filed; a legacy message (no id) is filed as it comes, since the legacy
// link's replay guard already dropped repeats. DOM-free.
import { deliverOnce, type DeliverCallback } from '../../cloud';
import type { StorageLike } from '../../shared';
import type { Message } from '../kinds';

export type Receive = (message: Message, id: string | undefined, old: boolean, options: { savedInHistory?: boolean }) => Promise<void>;

export function receiveOnce(store: StorageLike | null, file: (message: Message, id: string | undefined, old: boolean, options: { savedInHistory?: boolean }) => unknown): Receive {
  const once: DeliverCallback = deliverOnce(store, (m, id, old, options) => file(m, id, old, options));
  return async (message, id, old, options) => {
    if (id) await once(message, id, old, options as { savedInHistory: true });
    else await file(message, undefined, old, options);
  };
}
