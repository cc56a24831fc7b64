import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { CLOUD_DB, CloudDb, PROFILES, ROWS, SYNC, requested } from './db';

const get = (db: CloudDb, key: string) => db.run([PROFILES], 'readonly', (tx) => requested(tx.objectStore(PROFILES).get(key)));

describe('the cloud database', () => {
  it('makes its three stores and the row indexes', async () => {
    const factory = new IDBFactory();
    const db = new CloudDb(factory);
    const names = await db.run([ROWS], 'readonly', async (tx) => {
      const rows = tx.objectStore(ROWS);
      return { stores: [...tx.db.objectStoreNames], key: rows.keyPath, indexes: [...rows.indexNames].map((n) => [n, rows.index(n).keyPath]) };
    });
    expect(names).toEqual({
      stores: [PROFILES, ROWS, SYNC],
      key: ['scope', 'id'],
      indexes: [['delivery', ['scope', 'delivery']], ['history', ['scope', 'seq']], ['pending', ['scope', 'pending', 'at']]],
    });
  });

  it('writes nothing of a transaction whose work fails, and reports the failure', async () => {
    const db = new CloudDb(new IDBFactory());
    await expect(
      db.run([PROFILES, SYNC], 'readwrite', async (tx) => {
        await requested(tx.objectStore(PROFILES).put({ a: 1 }, 'k'));
        await requested(tx.objectStore(SYNC).put({ b: 1 }, 'k'));
        throw new Error('no room');
      }),
    ).rejects.toThrow('no room');
    expect(await get(db, 'k')).toBeUndefined();
  });

  it('lets another page delete or upgrade the database, and opens it again on the next use', async () => {
    const factory = new IDBFactory();
    const db = new CloudDb(factory);
    await db.run([PROFILES], 'readwrite', (tx) => requested(tx.objectStore(PROFILES).put('x', 'k')));
    await requested(factory.deleteDatabase(CLOUD_DB));
    expect(await get(db, 'k')).toBeUndefined();
    await db.run([PROFILES], 'readwrite', (tx) => requested(tx.objectStore(PROFILES).put('y', 'k')));
    expect(await get(db, 'k')).toBe('y');
  });
});
