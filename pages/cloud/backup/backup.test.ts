// Backup files and recovery codes, made by a paired computer through the
// real relay and restored on another one that is signed out.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import { MemoryStorage } from '../../../tests/support';
import { MESSAGE_RULES } from '../../link/kinds';
import { normaliseConfig } from '../../shared';
import { CloudDb, PROFILES, ROWS, requested } from '../db';
import { startCloudWorld, type CloudWorld } from '../testing/cloudWorld';
import { archiveComputer, failure, pairedComputers, type ArchiveComputer } from '../testing/archiveWorld';
import { Archive, BACKED_UP_KEYS, type TrustedProfile } from '../archive';
import {
  MSG_BACKUP_TOO_LARGE, MSG_BACKUP_VERSION, MSG_INCOMPLETE, MSG_NOT_A_BACKUP, MSG_OTHER_ACCOUNT, MSG_OUT_OF_ORDER, MSG_SIGN_OUT_FIRST,
  MSG_WRONG_CODE, exportBackup, importBackup, importedHistoryPage, type ImportOptions,
} from './backup';
import { MSG_BACKUP_DAMAGED, MSG_BACKUP_TRUNCATED } from './backupReader';
import { loadPortableProfile } from './portableProfile';
import { MSG_ENTER_CODE, makeRecoveryCode, readRecoveryCode } from './recoveryCode';
import { recoverWithCode, setPairRecoveryCode } from './pairRecovery';

let world: CloudWorld;
beforeAll(async () => {
  world = await startCloudWorld();
});
afterAll(() => world?.stop());

// Records as the pages write them (the configuration complete, as its reader leaves it).
const PET = {
  'nibbo.cfg': JSON.stringify(normaliseConfig({ v: 2, name: 'Pip' })),
  'nibbo.state': JSON.stringify({ born: 1700000000000, pats: 4, queue: [1] }),
  'nibbo.partner': JSON.stringify({ mood: 'happy' }),
};

/** A computer that was never signed in: its own storage and database. */
function signedOut(store = new MemoryStorage(), secrets = null) {
  const db = new CloudDb(new IDBFactory());
  return { store, db, options: (a: ArchiveComputer): ImportOptions => ({ account: { current: () => null } as never, db, store, secrets, archive: a.archive }) };
}

const rowsOf = (db: CloudDb) => db.run([ROWS], 'readonly', (tx) => requested(tx.objectStore(ROWS).getAll())) as Promise<Record<string, unknown>[]>;
const text = (b: Blob) => b.text();

describe('backup files', () => {
  let a: ArchiveComputer;
  let b: ArchiveComputer;
  let file: Blob;
  let code: string;

  beforeAll(async () => {
    ({ a, b } = await pairedComputers(world));
    for (const [k, v] of Object.entries(PET)) a.store.setItem(k, v);
    b.archive.queue({ k: 'note', t: 'from b' });
    await b.archive.syncRun(await b.profile());
    a.archive.queue({ k: 'note', t: 'sent' });
    await a.archive.syncRun(await a.profile(), { deliver: () => undefined });
    // Offline: the relay is out of reach, two messages are still queued.
    a.archive.queue({ k: 'note', t: 'queued one' });
    a.archive.queue({ k: 'mood', m: 'sad' });
    a.loseAnswer('history');
    const out = await exportBackup(a.archive, (await a.profile()) as TrustedProfile, Date.UTC(2026, 4, 7, 23, 30));
    expect(out.offline).toBe(true);
    expect(out.file.name).toBe('nibbo-2026-05-07.nibbo-backup');
    expect(out.file.blob.type).toBe('application/json');
    ({ code } = out);
    file = out.file.blob;
  });

  it('holds the queued rows of an offline export and restores exactly on another profile', async () => {
    const parsed = JSON.parse(await text(file));
    expect(Object.keys(parsed)).toEqual(['v', 'pair', 'account', 'wrapped', 'state', 'data', 'manifest']);
    expect(parsed.data.map((e: { seq: number }) => e.seq)).toEqual([4, 3, 2, 1]);

    const other = signedOut();
    expect(await importBackup(other.options(a), file, ` ${code} `)).toBe(4);
    const parsed2 = (t: string | null) => (t === null ? null : JSON.parse(t));
    for (const k of BACKED_UP_KEYS) expect(parsed2(other.store.getItem(k)), k).toEqual(k in PET ? parsed2(a.store.getItem(k)) : null);
    expect(other.store.getItem('nibbo.cmd')).toMatch(/^cloud-restore:/);
    expect(other.store.getItem('nibbo.cloud.profile')).toBeNull();
    const imported = (await loadPortableProfile(other.db, null))!;
    expect(imported).toMatchObject({ pair: parsed.pair, account: parsed.account, portable: true });
    const reader = new Archive({ account: a.account, relay: a.devices.relay, db: other.db, store: other.store, locks: null, rules: MESSAGE_RULES });
    const view = await importedHistoryPage(reader, null);
    expect(view.events.map((e) => [e.seq, e.message.t ?? e.message.m])).toEqual([[4, 'sad'], [3, 'queued one'], [2, 'sent'], [1, 'from b']]);
    // Importing again replaces the imported rows rather than adding to them.
    expect(await importBackup(other.options(a), file, code)).toBe(4);
    expect(await rowsOf(other.db)).toHaveLength(4);
  });

  it('makes a new code, root and seals for each export of the same history', async () => {
    const again = await exportBackup(a.archive, (await a.profile()) as TrustedProfile, Date.now());
    const [one, two] = [JSON.parse(await text(file)), JSON.parse(await text(again.file.blob))];
    expect(again.code).not.toBe(code);
    expect(two.wrapped).not.toBe(one.wrapped);
    expect(two.data.map((e: { id: string }) => e.id)).toEqual(one.data.map((e: { id: string }) => e.id));
    expect(two.data.map((e: { cipher: string }) => e.cipher).some((c: string) => one.data.some((o: { cipher: string }) => o.cipher === c))).toBe(false);
  });

  const edit = async (change: (s: string) => string) => new Blob([change(await text(file))]);
  const swap = (s: string) => {
    const o = JSON.parse(s);
    [o.data[1], o.data[2]] = [o.data[2], o.data[1]];
    return JSON.stringify(o);
  };
  const flip = (s: string, at: number) => s.slice(0, at) + (s[at] === 'A' ? 'B' : 'A') + s.slice(at + 1);

  it.each([
    ['cut short', (s: string) => s.slice(0, Math.floor(s.length * 0.6)), MSG_BACKUP_TRUNCATED],
    ['cut short after its last member', (s: string) => s.slice(0, -1), MSG_BACKUP_TRUNCATED],
    ['with its events reordered', swap, MSG_OUT_OF_ORDER],
    ['of another version', (s: string) => s.replace('{"v":1,', '{"v":2,'), MSG_BACKUP_VERSION],
    ['that is other JSON', () => '{"hello":1}', MSG_NOT_A_BACKUP],
    ['with a changed byte in an event', (s: string) => flip(s, s.indexOf('"cipher":"') + 40), MSG_INCOMPLETE],
    ['with a changed byte in the pet data', (s: string) => flip(s, s.indexOf('"state":"') + 30), MSG_INCOMPLETE],
    ['with a changed byte in the manifest', (s: string) => flip(s, s.indexOf('"manifest":"') + 15), MSG_INCOMPLETE],
    ['with a changed sequence number', (s: string) => s.replace('"seq":2', '"seq":5').replace('"seq":3', '"seq":6').replace('"seq":4', '"seq":7'), MSG_INCOMPLETE],
    ['with a changed byte in its structure', (s: string) => s.replace('"data":[', '"data":{'), MSG_BACKUP_DAMAGED],
    ['with a text after it', (s: string) => `${s}x`, MSG_BACKUP_DAMAGED],
  ])('writes nothing from a file %s, and says so', async (_name, change, message) => {
    const other = signedOut(new MemoryStorage({ 'nibbo.cfg': '{"v":2,"name":"Mine"}' }));
    const kept = other.store.snapshot();
    expect(await failure(importBackup(other.options(a), await edit(change), code))).toBe(message);
    expect(other.store.snapshot()).toEqual(kept);
    expect(await rowsOf(other.db)).toEqual([]);
    expect(await other.db.run([PROFILES], 'readonly', (tx) => requested(tx.objectStore(PROFILES).count()))).toBe(0);
  });

  it('refuses a file over 700 MB before reading it, a wrong code, another owner, and a signed-in computer before trying the code', async () => {
    const other = signedOut();
    const huge = { size: 700 * 1024 * 1024 + 1, slice: () => { throw new Error('read'); } } as unknown as Blob;
    expect(await failure(importBackup(other.options(a), huge, code))).toBe(MSG_BACKUP_TOO_LARGE);
    expect(await failure(importBackup(other.options(a), file, makeRecoveryCode()))).toBe(MSG_WRONG_CODE);
    const owned = signedOut(new MemoryStorage({ 'nibbo.cloud.owner': JSON.stringify(crypto.randomUUID()) }));
    expect(await failure(importBackup(owned.options(a), file, code))).toBe(MSG_OTHER_ACCOUNT);
    expect(await failure(importBackup({ ...other.options(a), account: a.account }, file, 'not a code'))).toBe(MSG_SIGN_OUT_FIRST);
    expect(await rowsOf(other.db)).toEqual([]);
  });
});

describe('recovery codes', () => {
  it('reads a whole code with surrounding spaces, and refuses a longer tail, spaces inside or stray bits', () => {
    const code = makeRecoveryCode();
    expect(code).toMatch(/^nibbo-recovery-v1\.[A-Za-z0-9_-]{43}$/);
    expect(readRecoveryCode(`  ${code}\n`)).toHaveLength(32);
    for (const bad of [`${code}A`, `${code.slice(0, 30)} ${code.slice(30)}`, code.slice(0, -1), `nibbo-recovery-v2.${code.slice(18)}`, `${code.slice(0, -1)}B`]) {
      expect(() => readRecoveryCode(bad)).toThrow(MSG_ENTER_CODE);
    }
  });

  it('lets a new computer of either account join with the pair recovery code', async () => {
    const { a, b, bEmail } = await pairedComputers(world);
    const code = makeRecoveryCode();
    await b.verifyAuthenticator();
    await setPairRecoveryCode(b.devices, code);
    expect((await b.devices.connectionState()).remote.recovery).toBe(true);
    const b3 = await archiveComputer(world, bEmail);
    await b3.verifyAuthenticator();
    await expect(recoverWithCode(b3.devices, makeRecoveryCode())).rejects.toMatchObject({ code: 'invalid_recovery' });
    const p = await recoverWithCode(b3.devices, code);
    expect(p).toMatchObject({ trusted: true, root: (await a.profile()).root, pair: (await a.profile()).pair });
    a.archive.queue({ k: 'note', t: 'to the new computer' });
    await a.archive.syncRun(await a.profile());
    await b3.devices.refreshConnection();
    expect(await b3.archive.historyPage((await b3.profile()) as TrustedProfile, b3.archive.scopeOf((await b3.profile()) as TrustedProfile))).toMatchObject({
      events: [expect.objectContaining({ message: expect.objectContaining({ t: 'to the new computer' }) })],
    });
  });
});
