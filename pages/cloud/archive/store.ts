// The archive's rows and sync states in the cloud database. Each method is
// one transaction; a check that must hold for a change to be made (the
// generation of a pulled page) is made inside the transaction that makes it.
import { CloudDb, ROWS, SYNC, requested } from '../db';
import { MSG_ARCHIVE_CHANGED, readRow, readSync, type ArchiveRow, type SyncState } from './records';

/** An event as the relay lists it. */
export interface RelayEvent {
  seq: number;
  id: string;
  actor: string;
  cipher: string;
  [member: string]: unknown;
}

const scopeRows = (scope: string) => IDBKeyRange.bound([scope], [scope, []]);

/** Collects up to `limit` rows of a cursor over `source`. */
function collect(source: IDBObjectStore | IDBIndex, range: IDBKeyRange, limit: number, direction: IDBCursorDirection = 'next', stop?: (row: ArchiveRow) => boolean): Promise<ArchiveRow[]> {
  return new Promise((ok, fail) => {
    const out: ArchiveRow[] = [];
    const r = source.openCursor(range, direction);
    r.onerror = () => fail(r.error);
    r.onsuccess = () => {
      const c = r.result;
      if (!c || out.length >= limit) return ok(out);
      const row = readRow(c.value);
      if (row && stop?.(row)) return ok(out);
      if (row) out.push(row);
      c.continue();
    };
  });
}

export class ArchiveStore {
  constructor(readonly db: CloudDb) {}

  async sync(scope: string): Promise<SyncState> {
    return readSync(await this.db.run([SYNC], 'readonly', (tx) => requested(tx.objectStore(SYNC).get(scope))));
  }

  /** Reads the sync state, changes it with `change` and stores it, in one transaction. */
  async updateSync(scope: string, change: (s: SyncState) => SyncState): Promise<SyncState> {
    return this.db.run([SYNC], 'readwrite', async (tx) => {
      const store = tx.objectStore(SYNC);
      const next = change(readSync(await requested(store.get(scope))));
      await requested(store.put(next, scope));
      return next;
    });
  }

  /** Adds `row` unless one with its id exists; whether it was added. */
  async addRow(row: ArchiveRow): Promise<boolean> {
    return this.db.run([ROWS], 'readwrite', async (tx) => {
      const store = tx.objectStore(ROWS);
      if ((await requested(store.getKey([row.scope, row.id]))) !== undefined) return false;
      await requested(store.add(row));
      return true;
    });
  }

  async row(scope: string, id: string): Promise<ArchiveRow | null> {
    return readRow(await this.db.run([ROWS], 'readonly', (tx) => requested(tx.objectStore(ROWS).get([scope, id]))));
  }

  /** Rows the relay has not confirmed, oldest first. */
  pending(scope: string, limit: number): Promise<ArchiveRow[]> {
    return this.db.run([ROWS], 'readonly', (tx) =>
      collect(tx.objectStore(ROWS).index('pending'), IDBKeyRange.bound([scope, 1, -Infinity], [scope, 1, Infinity]), limit),
    );
  }

  /** Rows made here (they carry `at`), confirmed or not. */
  ownMade(scope: string): Promise<ArchiveRow[]> {
    return this.db.run([ROWS], 'readonly', (tx) => collect(tx.objectStore(ROWS).index('pending'), IDBKeyRange.bound([scope, -Infinity], [scope, Infinity]), Infinity));
  }

  /** Rows waiting to reach the pet, in `seq` order. */
  awaitingDelivery(scope: string, limit: number): Promise<ArchiveRow[]> {
    return this.db.run([ROWS], 'readonly', (tx) => collect(tx.objectStore(ROWS).index('delivery'), IDBKeyRange.bound([scope, -Infinity], [scope, Infinity]), limit));
  }

  /** Numbered rows below `before` (exclusive), newest first, stopping at `after` (inclusive). */
  historyBelow(scope: string, before: number, after: number, limit: number): Promise<ArchiveRow[]> {
    return this.db.run([ROWS], 'readonly', (tx) =>
      collect(tx.objectStore(ROWS).index('history'), IDBKeyRange.bound([scope, -Infinity], [scope, before], false, true), limit, 'prev', (r) => (r.seq ?? 0) <= after),
    );
  }

  /** Stores a pulled page of the relay's history under `generation`, then moves the cursor to `after`. */
  async storeHistory(scope: string, generation: string, events: RelayEvent[], after: number, markFor: ((e: RelayEvent) => boolean) | null): Promise<void> {
    await this.db.run([ROWS, SYNC], 'readwrite', async (tx) => {
      const syncs = tx.objectStore(SYNC);
      const rows = tx.objectStore(ROWS);
      const sync = readSync(await requested(syncs.get(scope)));
      if (sync.generation !== generation) throw new Error(MSG_ARCHIVE_CHANGED);
      for (const e of events) {
        const old = readRow(await requested(rows.get([scope, e.id])));
        const row: ArchiveRow = { ...(old ?? {}), ...e, scope, pending: 0 };
        delete row.delivery;
        if (old && typeof old.seq === 'number') {
          if (old.delivery !== undefined) row.delivery = old.delivery;
        } else if (markFor && e.seq > sync.cursor && markFor(e)) {
          row.delivery = e.seq;
        }
        await requested(rows.put(row));
      }
      await requested(syncs.put({ ...sync, cursor: Math.max(sync.cursor, after) }, scope));
    });
  }

  /** Empties the scope and gives it `sync` (a new generation). */
  async replaceScope(scope: string, sync: SyncState): Promise<void> {
    await this.db.run([ROWS, SYNC], 'readwrite', async (tx) => {
      await requested(tx.objectStore(ROWS).delete(scopeRows(scope)));
      await requested(tx.objectStore(SYNC).put(sync, scope));
    });
  }

  /** Takes a row's delivery mark away and raises `delivered` to its `seq`; `error` records a delivery given up. */
  async markDelivered(scope: string, id: string, error: string | null = null): Promise<void> {
    await this.db.run([ROWS, SYNC], 'readwrite', async (tx) => {
      const rows = tx.objectStore(ROWS);
      const row = readRow(await requested(rows.get([scope, id])));
      if (!row || row.delivery === undefined) return;
      const seq = row.delivery;
      delete row.delivery;
      if (error !== null) row.deliveryError = error;
      await requested(rows.put(row));
      const syncs = tx.objectStore(SYNC);
      const sync = readSync(await requested(syncs.get(scope)));
      if (seq > sync.delivered) await requested(syncs.put({ ...sync, delivered: seq }, scope));
    });
  }

  /** Counts one failed delivery of a row; the count so far. */
  async deliveryFailed(scope: string, id: string, error: string): Promise<number> {
    return this.db.run([ROWS], 'readwrite', async (tx) => {
      const rows = tx.objectStore(ROWS);
      const row = readRow(await requested(rows.get([scope, id])));
      if (!row) return 0;
      row.attempts = (typeof row.attempts === 'number' ? row.attempts : 0) + 1;
      row.deliveryError = error;
      await requested(rows.put(row));
      return row.attempts;
    });
  }

  /** The relay stored these ids: their rows are no longer pending. */
  async confirm(scope: string, ids: readonly string[]): Promise<number> {
    return this.db.run([ROWS], 'readwrite', async (tx) => {
      const rows = tx.objectStore(ROWS);
      let n = 0;
      for (const id of ids) {
        const row = readRow(await requested(rows.get([scope, id])));
        if (!row || row.pending !== 1) continue;
        await requested(rows.put({ ...row, pending: 0 }));
        n++;
      }
      return n;
    });
  }

  /** Marks again for delivery every numbered partner row past `delivered`, and sets `delivered` to it. */
  async remark(scope: string, own: string, delivered: number): Promise<void> {
    await this.db.run([ROWS, SYNC], 'readwrite', async (tx) => {
      const rows = tx.objectStore(ROWS);
      const list = await collect(rows.index('history'), IDBKeyRange.bound([scope, delivered], [scope, Infinity], true), Infinity);
      for (const row of list) if (row.actor !== own) await requested(rows.put({ ...row, delivery: row.seq }));
      const syncs = tx.objectStore(SYNC);
      const sync = readSync(await requested(syncs.get(scope)));
      await requested(syncs.put({ ...sync, delivered }, scope));
    });
  }

  /** Every numbered row, newest first, read `batch` at a time. */
  async *numbered(scope: string, batch = 400): AsyncGenerator<ArchiveRow[]> {
    let before = Infinity;
    for (;;) {
      const page = await this.historyBelow(scope, before, 0, batch);
      if (page.length) yield page;
      if (page.length < batch) return;
      before = page[page.length - 1]!.seq!;
    }
  }

  /** Replaces every row of `scope` by `rows`. */
  async replaceRows(scope: string, rows: readonly ArchiveRow[]): Promise<void> {
    await this.db.run([ROWS], 'readwrite', async (tx) => {
      const store = tx.objectStore(ROWS);
      await requested(store.delete(scopeRows(scope)));
      for (const row of rows) store.put(row);
    });
  }
}
