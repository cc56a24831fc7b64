// Local storage reaches the other window a moment after a write, so the jar
// lock alone cannot stop the window that takes it next from reading a record
// without the last holder's change, and then writing that change away. Every
// jar write carries a fresh stamp, and the holder notes the stamp in
// IndexedDB (a committed transaction there is seen by every window) before it
// lets the lock go; the next holder waits until its own local storage shows
// the noted stamp.
import { keptConnection, requested } from '../../cloud';

export interface WriteMark {
  /**
   * The stamp of the record the last holder left (null: a record without
   * one, or none), or undefined when there is nothing to wait for (never
   * noted, or the database is out of reach).
   */
  latest(): Promise<string | null | undefined>;
  /** Notes the stamp of the record left behind; resolves once every window can see it. */
  note(stamp: string | null): Promise<void>;
}

export const MARK_DB = 'nibbo.jar.mark';
const STORE = 'mark';
const KEY = 'latest';

/**
 * The mark in IndexedDB. It only makes a holder wait for a record on its
 * way, so a database that cannot be used never stops a count: nothing is
 * waited for then.
 */
export function idbWriteMark(factory: IDBFactory): WriteMark {
  const connection = keptConnection(factory, MARK_DB, 1, (db) => db.createObjectStore(STORE));
  const run = async <T>(mode: IDBTransactionMode, work: (s: IDBObjectStore) => IDBRequest<T>): Promise<T> => {
    const tx = (await connection.open()).transaction(STORE, mode);
    const done = new Promise<void>((ok, fail) => {
      tx.oncomplete = () => ok();
      tx.onabort = () => fail(tx.error);
    });
    const [result] = await Promise.all([requested(work(tx.objectStore(STORE))), done]);
    return result;
  };
  return {
    async latest() {
      try {
        const v: unknown = await run('readonly', (s) => s.get(KEY));
        return typeof v === 'string' || v === null ? v : undefined;
      } catch {
        return undefined;
      }
    },
    async note(stamp) {
      try {
        await run('readwrite', (s) => s.put(stamp, KEY));
      } catch {
        // see above
      }
    },
  };
}

/** The page's mark, or null where there is no IndexedDB (no second window to wait for then). */
export function pageWriteMark(): WriteMark | null {
  const factory = (globalThis as { indexedDB?: IDBFactory }).indexedDB;
  return factory ? idbWriteMark(factory) : null;
}
