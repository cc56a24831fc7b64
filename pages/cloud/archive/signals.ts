// The status record "nibbo.cloud.status" and the archive's change signals:
// each signal is written to local storage for the other window and raised
// as an event of the same name in this page. DOM-free (the page hands in
// how its own listeners are told).
import { STORAGE_KEYS, loadJson, saveJson, type StorageLike } from '../../shared';
import { readStatus, type CloudStatus } from './records';

export interface ArchiveSignals {
  store: StorageLike | null;
  /** Tells this page's own listeners (an event of the signal's name on the window), or null. */
  notify: ((name: string, detail: unknown) => void) | null;
}

export const readCloudStatus = (store: StorageLike | null): CloudStatus => readStatus(loadJson(STORAGE_KEYS.cloudStatus, null, store));

export function writeCloudStatus(store: StorageLike | null, status: CloudStatus): void {
  saveJson(STORAGE_KEYS.cloudStatus, status, store);
}

/** Sets or clears the status record's `error`, keeping the rest. */
export function setStatusError(store: StorageLike | null, error: string | null): void {
  const { error: _old, ...rest } = readCloudStatus(store);
  writeCloudStatus(store, error ? { ...rest, error } : rest);
}

function raise(s: ArchiveSignals, name: string, value: unknown, detail: unknown): void {
  saveJson(name, value, s.store);
  s.notify?.(name, detail);
}

/** New history arrived; `clear` when the archive was reset. */
export function raiseHistoryChanged(s: ArchiveSignals, clear: boolean): void {
  raise(s, STORAGE_KEYS.cloudHistoryChanged, { id: crypto.randomUUID(), clear }, { clear });
}

/** Own rows were confirmed or arrived. */
export function raiseOutgoingChanged(s: ArchiveSignals): void {
  raise(s, STORAGE_KEYS.cloudOutgoingChanged, crypto.randomUUID(), null);
}
