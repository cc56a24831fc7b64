// Delivery without doubles: a cloud message whose id this computer filed
// before is skipped, and an id is noted once its message was filed, the
// last 400 kept in "nibbo.cloud.delivered". DOM-free.
import { STORAGE_KEYS, loadJson, saveJson, type StorageLike } from '../../shared';
import type { DeliverCallback } from './archive';

export const DELIVERED_KEPT = 400;

export function deliveredIds(store: StorageLike | null): string[] {
  const v = loadJson(STORAGE_KEYS.cloudDelivered, [], store);
  return Array.isArray(v) ? v.filter((id): id is string => typeof id === 'string') : [];
}

/** `file` wrapped so that each id reaches it once; its failures pass on (the row is tried again). */
export function deliverOnce(store: StorageLike | null, file: DeliverCallback): DeliverCallback {
  return async (message, id, old, options) => {
    if (deliveredIds(store).includes(id)) return;
    await file(message, id, old, options);
    saveJson(STORAGE_KEYS.cloudDelivered, [...deliveredIds(store).filter((d) => d !== id), id].slice(-DELIVERED_KEPT), store);
  };
}
