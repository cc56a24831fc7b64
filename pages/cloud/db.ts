// The cloud database "nibbo.cloud.v1": pair profiles, archive rows and sync
// states. One connection per page, dropped when another page upgrades the
// database or it closes, and opened again on the next use. Every operation
// is one transaction over the stores it names; writes are committed to disk
// before they report success.

export const CLOUD_DB = 'nibbo.cloud.v1';
export const PROFILES = 'profiles';
export const ROWS = 'rows';
export const SYNC = 'sync';
export type CloudStore = typeof PROFILES | typeof ROWS | typeof SYNC;

export const MSG_STORAGE_CHANGED = 'Local backup storage changed.';

/** An IndexedDB request as a promise. */
export function requested<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((ok, fail) => {
    r.onsuccess = () => ok(r.result);
    r.onerror = () => fail(r.error ?? new Error(MSG_STORAGE_CHANGED));
  });
}

function upgrade(db: IDBDatabase): void {
  if (!db.objectStoreNames.contains(PROFILES)) db.createObjectStore(PROFILES);
  if (!db.objectStoreNames.contains(ROWS)) {
    const rows = db.createObjectStore(ROWS, { keyPath: ['scope', 'id'] });
    rows.createIndex('history', ['scope', 'seq']);
    rows.createIndex('pending', ['scope', 'pending', 'at']);
    rows.createIndex('delivery', ['scope', 'delivery']);
  }
  if (!db.objectStoreNames.contains(SYNC)) db.createObjectStore(SYNC);
}

/** One page's connection to an IndexedDB database, kept between uses. */
export interface KeptConnection {
  /** The open connection, opened (and upgraded) when there is none. */
  open(): Promise<IDBDatabase>;
  /** Closes it; the next use opens it again. */
  close(): void;
}

/**
 * A connection to `name` kept for the page: dropped when another page
 * upgrades the database or it closes, or when opening failed, and opened
 * again on the next use.
 */
export function keptConnection(factory: IDBFactory, name: string, version: number, upgrade: (db: IDBDatabase) => void): KeptConnection {
  let connection: Promise<IDBDatabase> | null = null;
  return {
    open() {
      if (connection) return connection;
      const r = factory.open(name, version);
      r.onupgradeneeded = () => upgrade(r.result);
      const opened = requested(r).then((db) => {
        const drop = () => {
          if (connection === opened) connection = null;
        };
        db.onversionchange = () => {
          db.close();
          drop();
        };
        db.onclose = drop;
        return db;
      });
      opened.catch(() => {
        if (connection === opened) connection = null;
      });
      connection = opened;
      return opened;
    },
    close() {
      const c = connection;
      connection = null;
      void c?.then((db) => db.close(), () => undefined);
    },
  };
}

export class CloudDb {
  private readonly connection: KeptConnection;

  constructor(factory: IDBFactory) {
    this.connection = keptConnection(factory, CLOUD_DB, 1, upgrade);
  }

  /**
   * Runs `work` in one transaction over `stores`. `work` may only wait on
   * requests of that transaction. A failure inside it aborts the whole
   * transaction; the result is given once the transaction has committed.
   */
  async run<T>(stores: CloudStore[], mode: IDBTransactionMode, work: (tx: IDBTransaction) => Promise<T>): Promise<T> {
    const db = await this.connection.open();
    const tx = db.transaction(stores, mode, mode === 'readwrite' ? { durability: 'strict' } : undefined);
    const done = new Promise<void>((ok, fail) => {
      tx.oncomplete = () => ok();
      tx.onabort = () => fail(tx.error ?? new Error(MSG_STORAGE_CHANGED));
      tx.onerror = () => undefined; // reported through onabort
    });
    let result: T;
    try {
      result = await work(tx);
    } catch (e) {
      try {
        tx.abort();
      } catch {
        // already finished
      }
      await done.catch(() => undefined);
      throw e;
    }
    await done;
    return result;
  }

  /** Closes this page's connection (tests; the next use opens it again). */
  close(): void {
    this.connection.close();
  }
}

let pageDb: CloudDb | null = null;

/** This page's cloud database, or null where the platform has no IndexedDB. */
export function pageCloudDb(): CloudDb | null {
  const factory = (globalThis as { indexedDB?: IDBFactory }).indexedDB;
  if (!factory) return null;
  pageDb ??= new CloudDb(factory);
  return pageDb;
}
