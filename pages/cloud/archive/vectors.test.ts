// The archive's sealed formats against vectors made by another
// implementation (tools/cloud-vectors/make_archive_vectors.py, Debian's
// python3-cryptography): events, live messages, snapshots, the recovery
// wrap and proof, the backup manifest, and a whole backup file.
import { describe, expect, it } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import 'fake-indexeddb/auto';
import { MemoryStorage } from '../../../tests/support';
import { toBase64Url } from '../../shared';
import { CloudDb } from '../db';
import { ManifestList, importBackup, readRecoveryCode, recoveryProof, recoveryUnwrap, recoveryWrap, signManifest } from '../backup';
import { decodeCanonical, deriveKey, seal } from '../seal';
import { ArchiveKeys, openEvent } from './events';
import { ANY_DURABLE_KIND as DURABLE_KIND_RULES } from '../testing/anyKindRules';
import { petDataHash } from './petData';
import { openSnapshot } from './snapshot';
import v from './vectors.json';

const bytes = (t: string) => decodeCanonical(t);
const archiveKey = () => new ArchiveKeys().key('scope', v.root, v.pair);
const anyKind = { ...DURABLE_KIND_RULES, clean: (m: unknown) => m as Record<string, unknown> };

describe('sealed archive records match the other implementation', () => {
  it.each([
    ['an event', v.event, 'event'],
    ['a live message', v.live, 'live'],
  ] as const)('opens %s and seals the same bytes to the same text', async (_name, rec, kind) => {
    const key = await archiveKey();
    expect(await seal(key, bytes(rec.plain), rec.context, bytes(rec.iv))).toBe(rec.cipher);
    const opened = await openEvent(key, v.pair, { id: rec.id, actor: rec.actor, cipher: rec.cipher }, kind, anyKind);
    expect(opened.at).toBe(1767225600000);
  });

  it('opens the snapshot, whose hash is the data\'s', async () => {
    const key = await archiveKey();
    expect(await seal(key, bytes(v.snapshot.plain), v.snapshot.context, bytes(v.snapshot.iv))).toBe(v.snapshot.cipher);
    const s = await openSnapshot(key, v.pair, v.account, v.snapshot.id, v.snapshot.cipher);
    expect(await petDataHash(s.data)).toBe(v.snapshot.hash);
  });

  it('wraps the root under a recovery code and proves the code as the other implementation does', async () => {
    const secret = readRecoveryCode(v.recovery.code);
    expect(await recoveryProof(secret, v.pair)).toBe(v.recovery.proof);
    expect(await recoveryUnwrap(secret, v.recovery.wrapped, v.pair)).toBe(v.recovery.root);
    const key = await deriveKey(secret, ['recovery-wrap', v.pair]);
    expect(await seal(key, bytes(v.recovery.root), ['recovery-wrap', v.pair], bytes(v.recovery.iv))).toBe(v.recovery.wrapped);
    expect((await recoveryWrap(secret, v.recovery.root, v.pair)).length).toBe(v.recovery.wrapped.length);
  });

  it('signs the backup manifest over the same list', async () => {
    const file = JSON.parse(v.backup.file);
    const list = new ManifestList();
    for (const e of file.data) list.add(e.actor, e.id, e.seq);
    expect(toBase64Url(await list.label(file.pair, file.account, file.state))).toBe(v.backup.manifestLabel);
    expect(await signManifest(v.backup.portableRoot, file.pair, file.account, file.state, list)).toBe(file.manifest);
  });

  it('imports the backup file the other implementation wrote', async () => {
    const store = new MemoryStorage();
    const db = new CloudDb(new IDBFactory());
    const n = await importBackup(
      { account: { current: () => null } as never, db, store, secrets: null, archive: { rules: DURABLE_KIND_RULES } },
      new Blob([v.backup.file]),
      v.backup.code,
    );
    expect(n).toBe(3);
    expect(JSON.parse(store.getItem('nibbo.partner')!)).toEqual({ mood: 'happy' });
    expect(JSON.parse(store.getItem('nibbo.cfg')!)).toMatchObject({ name: 'Pip ü' });
  });
});
