// Pet snapshots through the real relay: a pet backed up by one computer is
// restored on the account's next approved computer, revisions and
// conflicts between two computers of one account, and refused snapshots.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloudWorld, type CloudWorld } from '../testing/cloudWorld';
import { archiveComputer, pairedComputers, type ArchiveComputer } from '../testing/archiveWorld';
import type { TrustedProfile } from './archive';
import { MSG_SNAPSHOT_AHEAD } from './archive';
import { BACKED_UP_KEYS } from './petData';
import { buildSnapshot } from './snapshot';
import { readCloudStatus } from './signals';
import { SYNC, requested } from '../db';

let world: CloudWorld;
beforeAll(async () => {
  world = await startCloudWorld();
});
afterAll(() => world?.stop());

const PET = {
  'nibbo.cfg': JSON.stringify({ v: 2, name: 'Pip' }),
  'nibbo.state': JSON.stringify({ born: 1700000000000, pats: 12, hello: '2024-01-01', queue: [2, 0] }),
  'nibbo.rem': JSON.stringify([{ id: 'r1', text: 'water the plant', at: 1700000100000 }]),
  'nibbo.partner': JSON.stringify({ mood: 'happy' }),
};

async function secondComputer(b: ArchiveComputer, bEmail: string): Promise<ArchiveComputer> {
  const b2 = await archiveComputer(world, bEmail);
  await b2.devices.refreshConnection();
  const p2 = await b2.profile();
  await b.devices.approveDevice(p2.device!.id, (await b2.devices.ownCode(p2))!);
  await b2.devices.refreshConnection();
  return b2;
}

const syncOf = async (c: ArchiveComputer) => {
  const p = (await c.profile()) as TrustedProfile;
  return c.db.run([SYNC], 'readonly', (tx) => requested(tx.objectStore(SYNC).get(c.archive.scopeOf(p)))) as Promise<Record<string, unknown>>;
};

describe('pet snapshots', () => {
  it('backs up the pet once, restores it on the next approved computer, and marks a conflict between the two', async () => {
    const { a, b, bEmail } = await pairedComputers(world);
    for (const [k, v] of Object.entries(PET)) b.store.setItem(k, v);
    let calls = 0;
    await b.archive.syncRun(await b.profile(), { beforeSnapshot: () => void calls++ });
    expect(calls).toBe(1);
    expect(await syncOf(b)).toMatchObject({ rev: 1, baseline: expect.stringMatching(/^[0-9a-f]{64}$/), pendingSnapshot: null });
    // Unchanged data is not sent again, even once the spacing has passed.
    const appends = b.calls.filter((c) => c === 'append').length;
    const scope = b.archive.scopeOf((await b.profile()) as TrustedProfile);
    await b.db.run([SYNC], 'readwrite', async (tx) => {
      const s = tx.objectStore(SYNC);
      await requested(s.put({ ...(await requested(s.get(scope))), snapshotAfter: 0 }, scope));
    });
    await b.archive.syncRun(await b.profile());
    expect(b.calls.filter((c) => c === 'append').length).toBe(appends);

    // A partner event B already had is in the snapshot's delivered position; a later one is delivered again.
    a.archive.queue({ k: 'note', t: 'before the snapshot' });
    await a.archive.syncRun(await a.profile());

    const b2 = await secondComputer(b, bEmail);
    // Of the state only the members that travel; nothing else of the twelve keys.
    expect(JSON.parse(b2.store.getItem('nibbo.state')!)).toEqual({ born: 1700000000000, queue: [2, 0], pats: 12 });
    expect(BACKED_UP_KEYS.filter((k) => b2.store.getItem(k) !== null)).toEqual(['nibbo.cfg', 'nibbo.state', 'nibbo.rem', 'nibbo.partner']);
    expect(JSON.parse(b2.store.getItem('nibbo.cfg')!)).toMatchObject({ name: 'Pip' });
    expect(JSON.parse(b2.store.getItem('nibbo.rem')!)).toEqual([expect.objectContaining({ id: 'r1', text: 'water the plant' })]);
    expect(b2.store.getItem('nibbo.partner')).toBe(PET['nibbo.partner']);
    expect(b2.store.getItem('nibbo.cmd')).toMatch(/^cloud-restore:/);
    expect(await syncOf(b2)).toMatchObject({ choice: 'restore', rev: 1, snapshotPaused: false });
    const got: string[] = [];
    await b2.archive.syncRun(await b2.profile(), { deliver: (m) => void got.push(m.t as string) });
    expect(got).toEqual(['before the snapshot']);

    // B2 uploads the pet it restored (cleaned, so not the same text) as revision 2; B, still at 1,
    // learns of the conflict and uploads no snapshot until its owner keeps this computer's pet.
    expect((await syncOf(b2)).rev).toBe(2);
    b.store.setItem('nibbo.partner', JSON.stringify({ mood: 'sad' }));
    b.archive.queue({ k: 'mood', m: 'sad' });
    await b.archive.syncRun(await b.profile());
    expect(await syncOf(b)).toMatchObject({ conflict: true, rev: 1 });
    expect(readCloudStatus(b.store)).toMatchObject({ conflict: true });
    b.archive.queue({ k: 'mood', m: 'sad' });
    const before = b.calls.length;
    await b.archive.syncRun(await b.profile());
    expect(b.calls.slice(before)).not.toContain('snapshot');
    expect((await syncOf(b)).pendingSnapshot).toBeNull();
    await b.archive.restoreOrKeep(await b.profile(), false);
    b.archive.queue({ k: 'mood', m: 'sad' });
    await b.archive.syncRun(await b.profile());
    expect(await syncOf(b)).toMatchObject({ conflict: false, rev: 3 });
  });

  it('settles a snapshot an older version left pending (taking the relay\'s revision when it holds it) before building a new one', async () => {
    const { b } = await pairedComputers(world);
    b.store.setItem('nibbo.partner', JSON.stringify({ mood: 'happy' }));
    const pb = (await b.profile()) as TrustedProfile;
    await b.archive.syncRun(pb);
    const held = (await b.archive.relay.call('snapshot', {}, pb.device)).snapshot!;
    const scope = b.archive.scopeOf(pb);
    const leavePending = (id: string) =>
      b.db.run([SYNC], 'readwrite', async (tx) => {
        const s = tx.objectStore(SYNC);
        const old = { id, rev: 0, cipher: 'x'.repeat(40), hash: 'old-hash', policy: 1, delivered: 0 };
        await requested(s.put({ ...(await requested(s.get(scope))), rev: 0, pendingSnapshot: old, snapshotAfter: Date.now() + 60_000 }, scope));
      });
    // The relay holds it: its revision is taken, so the fresh snapshot built next is no conflict.
    await leavePending(held.id);
    let before = b.calls.length;
    await b.archive.syncRun(pb);
    expect(b.calls.slice(before)).toEqual(['snapshot', 'append', 'history']);
    expect(await syncOf(b)).toMatchObject({ rev: held.rev + 1, conflict: false, pendingSnapshot: null });
    // The relay never stored it: it is dropped, and the unchanged pet needs no upload.
    await leavePending(crypto.randomUUID());
    before = b.calls.length;
    await b.archive.syncRun(pb);
    expect(b.calls.slice(before)).toEqual(['snapshot', 'history']);
    expect((await syncOf(b)).pendingSnapshot).toBeNull();
  });

  it('refuses a snapshot that names history the relay did not return, and writes nothing', async () => {
    const { b, bEmail } = await pairedComputers(world);
    const b2 = await archiveComputer(world, bEmail);
    await b2.devices.refreshConnection();
    const p2 = await b2.profile();
    await b.devices.approveDevice(p2.device!.id, (await b2.devices.ownCode(p2))!);
    const pb = (await b.profile()) as TrustedProfile;
    const snap = await buildSnapshot(await b.archive.keyOf(pb), pb.pair, pb.account, { 'nibbo.cfg': { v: 2, name: 'Ahead' } }, { delivered: 99, rev: 0, baseline: '', baselineDelivered: 0 });
    b2.rewriteAnswer('snapshot', (body) => ({ ...body, snapshot: { id: snap!.id, rev: 1, cipher: snap!.cipher, stored: 1 } }));
    await expect(b2.devices.refreshConnection()).rejects.toThrow(MSG_SNAPSHOT_AHEAD);
    expect(b2.store.getItem('nibbo.cfg')).toBeNull();
  });
});
