// Local storage reaches the other window a moment after a write, so the
// session lock alone cannot stop a window that got the lock next from seeing
// the old record and spending its refresh token a second time (the service
// then ends the session). The window that refreshes notes, in IndexedDB
// (transactions there are seen by every window once committed) and before it
// lets the lock go, which stored refresh token it spent and what replaced it;
// only hashes, no tokens. The next window checks the note first and waits for
// the new record to arrive instead of refreshing again.
import { toBase64Url } from '../shared';

export interface RefreshLedger {
  /** Notes that the stored refresh text `used` was spent and `next` replaced it. */
  spent(used: string, next: string): Promise<void>;
  /** Whether `used` was spent here, and the hash of what replaced it; null when not. */
  successor(used: string): Promise<string | null>;
}

export const LEDGER_DB = 'nibbo.cloud.refresh';
const STORE = 'spent';
const KEY = 'last';

export async function refreshHash(text: string): Promise<string> {
  return toBase64Url(new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text))));
}

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((ok, fail) => {
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error);
  });
}

function open(factory: IDBFactory): Promise<IDBDatabase> {
  const r = factory.open(LEDGER_DB, 1);
  r.onupgradeneeded = () => r.result.createObjectStore(STORE);
  return request(r);
}

async function run<T>(factory: IDBFactory, mode: IDBTransactionMode, work: (s: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await open(factory);
  try {
    const tx = db.transaction(STORE, mode);
    const result = request(work(tx.objectStore(STORE)));
    await new Promise<void>((ok, fail) => {
      tx.oncomplete = () => ok();
      tx.onerror = () => fail(tx.error);
      tx.onabort = () => fail(tx.error);
    });
    return await result;
  } finally {
    db.close();
  }
}

/**
 * The ledger in IndexedDB. It only guards against a double refresh, so a
 * database that cannot be opened (storage off, full) never fails a refresh:
 * notes are then skipped and nothing counts as spent.
 */
export function idbLedger(factory: IDBFactory): RefreshLedger {
  return {
    async spent(used, next) {
      try {
        const entry = { used: await refreshHash(used), next: await refreshHash(next) };
        await run(factory, 'readwrite', (s) => s.put(entry, KEY));
      } catch {
        // see above
      }
    },
    async successor(used) {
      try {
        const entry = (await run(factory, 'readonly', (s) => s.get(KEY))) as { used?: unknown; next?: unknown } | undefined;
        return entry && entry.used === (await refreshHash(used)) && typeof entry.next === 'string' ? entry.next : null;
      } catch {
        return null;
      }
    },
  };
}

/** The page's ledger, or null where there is no IndexedDB (a single page then needs none). */
export function pageLedger(): RefreshLedger | null {
  const factory = (globalThis as { indexedDB?: IDBFactory }).indexedDB;
  return factory ? idbLedger(factory) : null;
}
