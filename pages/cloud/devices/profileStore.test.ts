import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { toBase64Url } from '../../shared';
import { CloudDb, PROFILES, requested } from '../db';
import { fakeLocalSecret } from '../testing/cloudWorld';
import { newSecret32 } from '../seal';
import { newDevice } from './identity';
import { readStoredProfile, type PairProfile } from './profile';
import { MSG_INVALID_PROTECTED, MSG_PROTECTED_INVALID, ProfileStore } from './profileStore';
import { unwrapRoot, wrapRoot } from './rootWrap';

const KEY = 'http://127.0.0.1:1|acct';
const account = crypto.randomUUID();
const pair = crypto.randomUUID();

async function profile(sealed: boolean): Promise<PairProfile> {
  return { account, pair, role: 'a', root: newSecret32(), device: await newDevice(sealed), trusted: true, connected: false };
}

const raw = (db: CloudDb) => db.run([PROFILES], 'readonly', (tx) => requested(tx.objectStore(PROFILES).get(KEY))) as Promise<Record<string, unknown>>;
const put = (db: CloudDb, value: unknown) => db.run([PROFILES], 'readwrite', (tx) => requested(tx.objectStore(PROFILES).put(value, KEY)));

describe('protected profiles', () => {
  it('round-trip with every secret sealed, and the device key still opens a root sealed to it', async () => {
    const db = new CloudDb(new IDBFactory());
    const secrets = fakeLocalSecret();
    const store = new ProfileStore(db, secrets);
    const p = await profile(true);
    await store.save(KEY, p);
    const loaded = (await store.load(KEY))!;
    expect(loaded).toEqual(p);
    const wrapped = await wrapRoot(p.root!, pair, { account, id: p.device!.id, publicKey: p.device!.publicKey });
    expect(await unwrapRoot(wrapped, pair, account, loaded.device!)).toBe(p.root);
  });

  it.each([
    ['a text over 5462 characters', () => 'A'.repeat(5463), MSG_INVALID_PROTECTED],
    ['a text outside the alphabet', () => 'AAAA+AAA', MSG_INVALID_PROTECTED],
    ['a seal made for another binding', async (s: ReturnType<typeof fakeLocalSecret>) => toBase64Url(await s.protect(new TextEncoder().encode('{}'), 'Tandrel:other')), 'Windows could not protect or unlock this Pomu secret.'],
    ['secrets without a usable credential', async (s: ReturnType<typeof fakeLocalSecret>) => toBase64Url(await s.protect(new TextEncoder().encode(JSON.stringify({ root: newSecret32(), credential: 'A'.repeat(42) + 'B' })), `Tandrel:profile:${account}:${pair}`)), MSG_PROTECTED_INVALID],
    ['a root that is no 32-byte secret', async (s: ReturnType<typeof fakeLocalSecret>) => toBase64Url(await s.protect(new TextEncoder().encode(JSON.stringify({ root: 'short', credential: newSecret32(), privateKey: 'AAAA' })), `Tandrel:profile:${account}:${pair}`)), MSG_PROTECTED_INVALID],
    ['JSON that is not an object', async (s: ReturnType<typeof fakeLocalSecret>) => toBase64Url(await s.protect(new TextEncoder().encode('[1]'), `Tandrel:profile:${account}:${pair}`)), MSG_INVALID_PROTECTED],
  ])('refuse %s and leave the record as it is', async (_name, sealedText, message) => {
    const db = new CloudDb(new IDBFactory());
    const secrets = fakeLocalSecret();
    const store = new ProfileStore(db, secrets);
    await store.save(KEY, await profile(true));
    const record = { ...(await raw(db)), protectedSecrets: await sealedText(secrets) };
    await put(db, record);
    await expect(store.load(KEY)).rejects.toThrow(message);
    expect(await raw(db)).toEqual(record);
  });

  it('seals a record kept in plain when it is read in the desktop program, unless it changed meanwhile', async () => {
    const db = new CloudDb(new IDBFactory());
    const p = await profile(false);
    await new ProfileStore(db, null).save(KEY, p);
    const plain = await raw(db);
    expect(plain.root).toBe(p.root);

    const secrets = fakeLocalSecret();
    expect(await new ProfileStore(db, secrets).load(KEY)).toEqual(p);
    const sealed = await raw(db);
    expect(sealed.root).toBeUndefined();
    expect(typeof sealed.protectedSecrets).toBe('string');
    expect(await new ProfileStore(db, secrets).load(KEY)).toEqual(p);

    // Another page replaced the record while the host was sealing: that record stays.
    await put(db, plain);
    const slow = {
      ...secrets,
      protect: async (data: Uint8Array, binding: string) => {
        await put(db, { ...plain, pair: crypto.randomUUID() });
        return secrets.protect(data, binding);
      },
    };
    await new ProfileStore(db, slow).load(KEY);
    expect((await raw(db)).root).toBe(p.root);
  });

  it('never asks the host outside the desktop program', async () => {
    const db = new CloudDb(new IDBFactory());
    const p = await profile(false);
    const store = new ProfileStore(db, null);
    await store.save(KEY, p);
    expect(await store.load(KEY)).toEqual(p);
    await put(db, { ...(await raw(db)), protectedSecrets: 'AAAA' });
    await expect(store.load(KEY)).rejects.toThrow(MSG_INVALID_PROTECTED);
  });
});

describe('stored records', () => {
  it.each([
    ['not an object', 'x', null],
    ['an account that is no UUID', { account: 'me', pair, trusted: true }, null],
    ['a trusted record without a device', { account, pair, role: 'a', trusted: true }, { account, pair, role: 'a', trusted: false }],
    ['a device key of the wrong length', { account, pair, role: 'b', trusted: true, device: { id: pair, publicKey: 'BAAA' } }, { account, pair, role: 'b', trusted: false }],
    ['a role that is not a or b', { account, pair: 'nope', role: 'c', trusted: false }, { account, pair: null, role: null, trusted: false }],
  ])('drop what they cannot use: %s', (_name, value, expected) => {
    expect(readStoredProfile(value)).toEqual(expected);
  });
});
