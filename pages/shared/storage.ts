// The only way records reach local storage. None of these ever throws: with
// storage full or disabled the page keeps running on what it has in memory.
import { pageStorage, type StorageLike } from './inject';

/**
 * The parsed JSON under `key`, or `fallback` when the key is absent, holds
 * JSON null, does not parse or cannot be read. Stored false, 0 and "" come back as they are.
 */
export function loadJson(key: string, fallback: unknown, store: StorageLike | null = pageStorage()): unknown {
  if (!store) return fallback;
  try {
    const text = store.getItem(key);
    if (text === null) return fallback;
    const value: unknown = JSON.parse(text);
    return value === null ? fallback : value;
  } catch {
    return fallback;
  }
}

/** Stores the JSON text of `value`; failures are ignored (read back to know). */
export function saveJson(key: string, value: unknown, store: StorageLike | null = pageStorage()): void {
  if (!store) return;
  try {
    const text = JSON.stringify(value);
    if (text === undefined) return;
    store.setItem(key, text);
  } catch {
    // full or unavailable: the caller reads back when it must know
  }
}

/** Removes `key`; failures are ignored. */
export function removeKey(key: string, store: StorageLike | null = pageStorage()): void {
  if (!store) return;
  try {
    store.removeItem(key);
  } catch {
    // unavailable storage has nothing to remove
  }
}

/** The raw text under `key`, or null when absent or unreadable. */
export function loadText(key: string, store: StorageLike | null = pageStorage()): string | null {
  if (!store) return null;
  try {
    return store.getItem(key);
  } catch {
    return null;
  }
}
