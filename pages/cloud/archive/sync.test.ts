// Archive sync runs between two paired computers through the real relay in
// workerd: upload, delivery without doubles, time limits, the faults a run
// must survive, purges and snapshots.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { FakeClock } from '../../../tests/support';
import { startCloudWorld, type CloudWorld } from '../testing/cloudWorld';
import { failure, pairedComputers, type ArchiveComputer } from '../testing/archiveWorld';
import { ROWS, SYNC, requested } from '../db';
import { queuedMessageKeys } from '../devices';
import { TOO_LARGE_CODE, type DeliverCallback } from './archive';
import { DELIVERY_ATTEMPTS } from './records';
import { readCloudStatus } from './signals';

let world: CloudWorld;
beforeAll(async () => {
  world = await startCloudWorld();
});
afterAll(() => world?.stop());

interface Delivered {
  message: Record<string, unknown>;
  id: string;
  old: boolean;
}

function inbox(): { got: Delivered[]; deliver: DeliverCallback } {
  const got: Delivered[] = [];
  return { got, deliver: (message, id, old) => void got.push({ message, id, old }) };
}

const queued = (c: ArchiveComputer, p: { account: string; pair: string | null }) => queuedMessageKeys(c.store, p.account, p.pair!);
const allRows = (c: ArchiveComputer) => c.db.run([ROWS], 'readonly', (tx) => requested(tx.objectStore(ROWS).getAll())) as Promise<Record<string, unknown>[]>;
const syncOf = async (c: ArchiveComputer) => {
  const p = await c.profile();
  return c.db.run([SYNC], 'readonly', (tx) => requested(tx.objectStore(SYNC).get(c.archive.scopeOf(p as { account: string; pair: string })))) as Promise<Record<string, unknown>>;
};

describe('archive sync runs', () => {
  it('carries queued messages to the partner once, and shows own notes queued and then sent', async () => {
    const { a, b } = await pairedComputers(world);
    const pa = await a.profile();
    expect(a.archive.queue({ k: 'note', t: 'hello' })).toMatchObject({ id: expect.any(String) });
    expect(a.archive.queue({ k: 'nudge', n: 'hug' })).not.toBe(false);
    expect(a.archive.queue({ k: 'beat', on: true })).toBe(false);
    expect((await a.archive.ownOutgoingNotes(pa)).map((n) => [n.message.t, n.delivery])).toEqual([['hello', 'Queued']]);

    expect(await a.archive.syncRun(pa)).toBe(false);
    expect(queued(a, pa)).toEqual([]);
    expect((await a.archive.ownOutgoingNotes(pa)).map((n) => [n.message.t, n.delivery])).toEqual([['hello', 'Sent']]);
    expect(readCloudStatus(a.store)).toMatchObject({ confirmed: expect.any(Number), conflict: false });

    const box = inbox();
    const pb = await b.profile();
    await b.archive.syncRun(pb, { deliver: box.deliver });
    await b.archive.syncRun(pb, { deliver: box.deliver });
    expect(box.got.map((d) => d.message.k)).toEqual(['note', 'nudge']);
    expect(box.got[0]).toMatchObject({ old: false, message: { t: 'hello', sent: expect.any(Number), atOrigin: expect.any(Number) } });
    // A's own events come back to it numbered but are never delivered to its own pet.
    const own = inbox();
    await a.archive.syncRun(pa, { deliver: own.deliver });
    expect(own.got).toEqual([]);
    const view = await b.archive.historyPage(pb as never, b.archive.scopeOf(pb as never));
    expect(view).toMatchObject({ newest: 2, before: 1, more: false });
    expect(view.events.map((e) => e.message.k)).toEqual(['nudge', 'note']);
  });

  it('delivers an event 15 days old as old, and never one dated two hours ahead', async () => {
    const clockA = new FakeClock(Date.now());
    const { a, b } = await pairedComputers(world, { a: { clock: clockA } });
    const pa = await a.profile();
    clockA.advance(-15 * 24 * 3600_000);
    a.archive.queue({ k: 'gift', g: 'cake' });
    clockA.set(Date.now() + 2 * 3600_000);
    a.archive.queue({ k: 'gift', g: 'coffee' });
    clockA.set(Date.now() + 50 * 60_000);
    a.archive.queue({ k: 'gift', g: 'flower' });
    await a.archive.syncRun(pa);
    const box = inbox();
    await b.archive.syncRun(await b.profile(), { deliver: box.deliver });
    expect(box.got.map((d) => [d.message.g, d.old])).toEqual([['cake', true], ['flower', false]]);
    expect((await allRows(b)).filter((r) => r.delivery !== undefined)).toEqual([]);
  });

  it('keeps a queued message until its row is stored, drops one too large with a status error, and sends the rest', async () => {
    const { a, b } = await pairedComputers(world);
    const pa = await a.profile();
    a.archive.queue({ k: 'note', t: 'first' });
    const add = a.archive.rows.addRow.bind(a.archive.rows);
    a.archive.rows.addRow = async () => {
      throw new Error('Local backup storage changed.');
    };
    expect(await failure(a.archive.syncRun(pa))).toBe('Local backup storage changed.');
    expect(queued(a, pa)).toHaveLength(1);
    a.archive.rows.addRow = add;

    a.archive.queue({ k: 'note', t: 'x'.repeat(5000) });
    a.archive.queue({ k: 'note', t: 'after' });
    await a.archive.syncRun(pa);
    expect(queued(a, pa)).toEqual([]);
    expect(readCloudStatus(a.store).error).toBe(TOO_LARGE_CODE);
    const box = inbox();
    await b.archive.syncRun(await b.profile(), { deliver: box.deliver });
    expect(box.got.map((d) => d.message.t)).toEqual(['first', 'after']);
  });

  it(`gives up a delivery after ${DELIVERY_ATTEMPTS} failures, keeping the count and error, and delivers what follows`, async () => {
    const { a, b } = await pairedComputers(world);
    const pa = await a.profile();
    a.archive.queue({ k: 'note', t: 'bad' });
    a.archive.queue({ k: 'note', t: 'good' });
    await a.archive.syncRun(pa);
    const got: string[] = [];
    const deliver: DeliverCallback = (m) => {
      if (m.t === 'bad') throw new Error('Pair inbox is unavailable.');
      got.push(m.t as string);
    };
    const pb = await b.profile();
    for (let i = 1; i < DELIVERY_ATTEMPTS; i++) expect(await failure(b.archive.syncRun(pb, { deliver }))).toBe('Pair inbox is unavailable.');
    expect(got).toEqual([]);
    await b.archive.syncRun(pb, { deliver });
    expect(got).toEqual(['good']);
    const bad = (await allRows(b)).find((r) => r.seq === 1)!;
    expect(bad).toMatchObject({ attempts: DELIVERY_ATTEMPTS, deliveryError: 'Pair inbox is unavailable.' });
    expect(bad.delivery).toBeUndefined();
    expect((await syncOf(b)).delivered).toBe(2);
  });

  it.each([
    ['a cipher that is not a text', (e: Record<string, unknown>) => ({ ...e, cipher: 5 })],
    ['a cipher over the event limit', (e: Record<string, unknown>) => ({ ...e, cipher: 'A'.repeat(6401) })],
    ['events out of order', (e: Record<string, unknown>) => ({ ...e, seq: 7 })],
  ])('refuses a history page with %s and leaves the queue and rows as they were', async (_name, change) => {
    const { a, b } = await pairedComputers(world);
    a.archive.queue({ k: 'note', t: 'one' });
    a.archive.queue({ k: 'note', t: 'two' });
    await a.archive.syncRun(await a.profile());
    const pb = await b.profile();
    // B starts its copy over, so the run pulls before it touches the queue.
    await b.db.run([SYNC], 'readwrite', (tx) => requested(tx.objectStore(SYNC).delete(b.archive.scopeOf(pb as never))));
    b.archive.queue({ k: 'mood', m: 'happy' });
    const rowsBefore = await allRows(b);
    b.rewriteAnswer('history', (body) => {
      const events = body.events as Record<string, unknown>[];
      return { ...body, events: [change(events[0]!), ...events.slice(1)] };
    });
    const box = inbox();
    expect(await failure(b.archive.syncRun(pb, { deliver: box.deliver }))).toBe('invalid_answer');
    expect(queued(b, pb)).toHaveLength(1);
    expect(await allRows(b)).toEqual(rowsBefore);
    await b.archive.syncRun(pb, { deliver: box.deliver });
    expect(box.got.map((d) => d.message.t)).toEqual(['one', 'two']);
    expect(queued(b, pb)).toEqual([]);
  });

  it('moves both sides to a new generation when one deletes the archive: rows cleared, status reset, snapshots paused', async () => {
    const { a, b } = await pairedComputers(world);
    a.archive.queue({ k: 'note', t: 'gone soon' });
    await a.archive.syncRun(await a.profile());
    const pb = await b.profile();
    await b.archive.syncRun(pb, { deliver: () => undefined });
    const before = (await syncOf(b)).generation;
    b.archive.queue({ k: 'note', t: 'queued at the purge' });
    await a.verifyAuthenticator();
    await a.archive.deleteArchive(await a.profile());
    expect(await allRows(a)).toEqual([]);
    expect(await syncOf(a)).toMatchObject({ snapshotPaused: true, cursor: 0 });

    await b.archive.syncRun(pb, { deliver: () => undefined });
    const after = await syncOf(b);
    expect(after.generation).not.toBe(before);
    expect(after.generation).toBe((await syncOf(a)).generation);
    expect(after).toMatchObject({ snapshotPaused: true, cursor: 0 });
    expect(await allRows(b)).toEqual([]);
    expect(queued(b, pb)).toEqual([]);
    expect(readCloudStatus(b.store)).toEqual({ confirmed: 0 });
  });
});
