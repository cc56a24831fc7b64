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
  // The same event may come twice at once (a live copy and the archive's, or a
  // run after a reconnect) while the first is still being filed: the id counts
  // from the moment it is taken up, and is let go when that filing failed.
  const inFlight = new Set<string>();
  return async (message, id, old, options) => {
    if (!id) {
      await file(message, undefined, old, options);
      return;
    }
    if (inFlight.has(id)) return;
    inFlight.add(id);
    try {
      await once(message, id, old, options as { savedInHistory: true });
    } finally {
      inFlight.delete(id);
    }
  };
}
