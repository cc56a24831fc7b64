// The link status record "nibbo.link": the socket's state and whether the
// partner is online, for both windows to show. DOM-free.
import { STORAGE_KEYS, isPlainObject, loadJson, saveJson, type StorageLike } from '../../shared';

export type LinkState = 'off' | 'connecting' | 'on';

export interface LinkStatus {
  state: LinkState;
  peer: boolean;
}

const STATES: readonly LinkState[] = ['off', 'connecting', 'on'];

/** Repairs a stored record: an unknown state is "off", and the partner is never online without an open socket. */
export function normaliseLinkStatus(v: unknown): LinkStatus {
  const state = isPlainObject(v) && STATES.includes(v.state as LinkState) ? (v.state as LinkState) : 'off';
  return { state, peer: state === 'on' && isPlainObject(v) && v.peer === true };
}

export const readLinkStatus = (store: StorageLike | null): LinkStatus => normaliseLinkStatus(loadJson(STORAGE_KEYS.link, null, store));

export function writeLinkStatus(store: StorageLike | null, status: LinkStatus): void {
  saveJson(STORAGE_KEYS.link, normaliseLinkStatus(status), store);
}
