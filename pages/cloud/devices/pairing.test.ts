// Two accounts pairing through the real relay (workerd) and the auth
// stand-in, each computer with its own storage and cloud database.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { isCloudError } from '../error';
import { PROFILES, requested } from '../db';
import { startCloudWorld, type CloudWorld, type Computer } from '../testing/cloudWorld';
import { deviceCode } from './code';
import { MSG_ASK_TRUSTED, MSG_CODE_MISMATCH, MSG_RESTART_APPROVAL } from './pairing';
import { MSG_OWNER_ACCEPT } from './pointer';
import type { PairProfile } from './profile';

let world: CloudWorld;
beforeAll(async () => {
  world = await startCloudWorld();
});
afterAll(() => world?.stop());

let serial = 0;
const address = (name: string) => `${name}${++serial}.${Math.random().toString(36).slice(2, 8)}@example.test`;

async function failure(p: Promise<unknown>): Promise<unknown> {
  try {
    await p;
  } catch (e) {
    return isCloudError(e) ? { code: e.code, status: e.status } : (e as Error).message;
  }
  throw new Error('it did not fail');
}

/** A invites B, B accepts, both refresh until B's first computer is trusted. */
async function paired(): Promise<{ a: Computer; b: Computer; aEmail: string; bEmail: string }> {
  const aEmail = address('a');
  const bEmail = address('b');
  const a = await world.computer(aEmail);
  const b = await world.computer(bEmail);
  await a.devices.sendConnectionRequest(` ${bEmail.toUpperCase()} `);
  const incoming = (await b.devices.connectionState()).remote.incoming!;
  expect(incoming).toEqual([{ id: expect.any(String), sender: aEmail }]);
  await b.devices.acceptConnectionRequest(incoming[0]!.id);
  await a.devices.refreshConnection();
  await b.devices.refreshConnection();
  return { a, b, aEmail, bEmail };
}

const profileOf = async (c: Computer) => (await c.devices.profile())!;
const rawProfile = async (c: Computer, p: PairProfile) =>
  c.db.run([PROFILES], 'readonly', (tx) => requested(tx.objectStore(PROFILES).get(c.devices.keyOf(p.account)))) as Promise<Record<string, unknown>>;

describe('pairing two accounts', () => {
  it('pairs, approves a second computer once both show the same code, and keeps the root from a revoked one', async () => {
    const { a, b, bEmail } = await paired();
    const pa = await profileOf(a);
    const pb = await profileOf(b);
    expect(pb).toMatchObject({ pair: pa.pair, role: 'b', trusted: true, root: pa.root });
    expect(pa).toMatchObject({ role: 'a', trusted: true });
    // A notices at its next check that the partner joined.
    await a.devices.refreshConnection();
    expect((await profileOf(a)).connected).toBe(true);
    expect(JSON.parse(a.store.getItem('nibbo.cloud.profile')!)).toMatchObject({ pair: pa.pair, role: 'a', connected: true });
    expect(JSON.parse(b.store.getItem('nibbo.cloud.owner')!)).toBe(pb.account);
    expect(b.devices.pointer()).toEqual({ relay: world.relay.url, pair: pa.pair, account: pb.account, role: 'b', connected: true });

    // The partner's second computer waits for its owner.
    const b2 = await world.computer(bEmail);
    await b2.devices.refreshConnection();
    const p2 = await profileOf(b2);
    expect(p2).toMatchObject({ pair: pa.pair, trusted: false });
    expect(p2.root).toBeUndefined();
    await a.devices.refreshConnection();
    await b.devices.refreshConnection();
    expect(a.calls.filter((c) => c === 'approve')).toHaveLength(1);

    const shown = await b2.devices.ownCode(p2);
    expect(shown).toMatch(/^\d{5} \d{5} \d{5} \d{5}$/);
    const listed = await b.devices.devices((await b.devices.connectionState()).remote, pb);
    const entry = listed.find((d) => d.id === p2.device!.id)!;
    expect(entry).toMatchObject({ state: 'pending', code: shown, ownAccount: true, thisDevice: false });
    expect(listed.find((d) => d.thisDevice)).toMatchObject({ state: 'trusted', id: pb.device!.id });
    expect(await failure(b.devices.approveDevice(entry.id, '00000 00000 00000 00000'))).toBe(MSG_CODE_MISMATCH);
    await b.devices.approveDevice(entry.id, shown!.replace(/ /g, ''));
    await b2.devices.refreshConnection();
    expect(await profileOf(b2)).toMatchObject({ trusted: true, root: pa.root, connected: true });

    // A third computer approved and then revoked before it finished never gets the root.
    const b3 = await world.computer(bEmail);
    await b3.devices.refreshConnection();
    const p3 = await profileOf(b3);
    await b.devices.approveDevice(p3.device!.id, (await b3.devices.ownCode(p3))!);
    expect(await failure(b.devices.revokeDevice(p3.device!.id))).toEqual({ code: 'recent_mfa_required', status: 403 });
    await b.verifyAuthenticator();
    await b.devices.revokeDevice(p3.device!.id);
    expect(await failure(b3.devices.finishApproval())).toBe(MSG_ASK_TRUSTED);
    expect((await profileOf(b3)).root).toBeUndefined();
    // And a revoked trusted computer is shut out.
    await b.devices.revokeDevice(p2.device!.id);
    expect(await failure(b2.devices.relay.call('ticket-mint', {}, p2.device!))).toEqual({ code: 'device_required', status: 403 });
    // It forgets the root, and asking again makes a new device that waits for the owner.
    await b2.devices.refreshConnection();
    const again = await profileOf(b2);
    expect(again).toMatchObject({ pair: pa.pair, trusted: false });
    expect(again.root).toBeUndefined();
    expect(again.device!.id).not.toBe(p2.device!.id);
    expect(JSON.stringify(await rawProfile(b2, again))).not.toContain(pa.root!);
  });

  it('withdraws and declines connection requests', async () => {
    const a = await world.computer(address('a'));
    const bEmail = address('b');
    const b = await world.computer(bEmail);
    const sent = await a.devices.sendConnectionRequest(bEmail);
    expect((await a.devices.connectionState()).remote.outgoing).toEqual({ id: sent.id, recipient: bEmail });
    expect(await a.devices.dismissConnectionRequest(sent.id)).toBe(true);
    expect((await b.devices.connectionState()).remote.incoming).toEqual([]);
    const again = await a.devices.sendConnectionRequest(bEmail);
    expect(await b.devices.dismissConnectionRequest(again.id)).toBe(true);
    expect((await a.devices.connectionState()).remote.outgoing).toBeUndefined();
    expect(await failure(b.devices.acceptConnectionRequest(again.id))).toEqual({ code: 'connection_unavailable', status: 409 });
  });

  it('never approves an extra pending device a relay lists without the owner', async () => {
    const aEmail = address('a');
    const bEmail = address('b');
    const a = await world.computer(aEmail);
    const b = await world.computer(bEmail);
    const stranger = await world.computer(address('x'));
    await a.devices.sendConnectionRequest(bEmail);
    const { id } = (await b.devices.connectionState()).remote.incoming![0]!;
    await b.devices.acceptConnectionRequest(id);
    const pb = await profileOf(b);
    // A key pair the relay holds itself, listed as a second first computer of the partner.
    const fake = (await stranger.devices.createPair()).device!;
    const extra = (body: Record<string, unknown>) => {
      const devices = body.devices as Record<string, unknown>[];
      const partner = devices.find((d) => d.account === pb.account)!;
      return { ...body, devices: [...devices, { ...partner, id: crypto.randomUUID(), publicKey: fake.publicKey }] };
    };
    a.rewriteAnswer('status', extra);
    await a.devices.refreshConnection();
    expect(a.calls).not.toContain('approve');
    // Swapping the partner's key for its own gives another code than the partner's computer shows.
    a.rewriteAnswer('status', (body) => ({
      ...body,
      devices: (body.devices as Record<string, unknown>[]).map((d) => (d.id === pb.device!.id ? { ...d, publicKey: fake.publicKey } : d)),
    }));
    expect(await failure(a.devices.approveDevice(pb.device!.id, (await b.devices.ownCode(pb))!))).toBe(MSG_CODE_MISMATCH);
    expect(a.calls).not.toContain('approve');

    // The real first computer is approved; later ones of the partner, initial or not, are not.
    await a.devices.refreshConnection();
    expect(a.calls.filter((c) => c === 'approve')).toHaveLength(1);
    await b.devices.refreshConnection();
    expect((await profileOf(b)).trusted).toBe(true);
    a.rewriteAnswer('status', (body) => {
      const devices = body.devices as Record<string, unknown>[];
      return { ...body, devices: [...devices, { ...devices.find((d) => d.account === pb.account)!, id: crypto.randomUUID(), state: 'pending', initial: true, publicKey: fake.publicKey }] };
    });
    await a.devices.refreshConnection();
    expect(a.calls.filter((c) => c === 'approve')).toHaveLength(1);
  });

  it('pairs once when the answer to accepting is lost and the owner tries again', async () => {
    const a = await world.computer(address('a'));
    const bEmail = address('b');
    const b = await world.computer(bEmail);
    await a.devices.sendConnectionRequest(bEmail);
    const { id } = (await b.devices.connectionState()).remote.incoming![0]!;
    b.loseAnswer('connect-accept');
    expect(await failure(b.devices.acceptConnectionRequest(id))).toEqual({ code: 'cloud_unavailable', status: 503 });
    const saved = await profileOf(b);
    expect(saved).toMatchObject({ pair: null, accepting: id });
    await b.devices.acceptConnectionRequest(id);
    expect((await profileOf(b)).device!.id).toBe(saved.device!.id);
    // Until the partner's computer approves it, it can only wait.
    expect(await failure(b.devices.finishApproval())).toBe(MSG_ASK_TRUSTED);
    await a.devices.refreshConnection();
    await b.devices.refreshConnection();
    const remote = (await a.devices.connectionState()).remote;
    const pb = await profileOf(b);
    expect(remote.devices!.filter((d) => d.account === pb.account)).toEqual([expect.objectContaining({ id: saved.device!.id, state: 'trusted' })]);
    expect(pb.trusted).toBe(true);
  });

  it('does not pass a pair off as made when the pointer could not be stored, and a second try repairs it', async () => {
    const a = await world.computer(address('a'));
    a.store.quota = 0;
    expect(await failure(a.devices.createPair())).toEqual({ code: 'local_storage_unavailable', status: 507 });
    a.store.quota = Infinity;
    const p = await a.devices.createPair();
    expect(a.devices.pointer()).toMatchObject({ pair: p.pair, role: 'a', connected: false });
    expect(a.calls.filter((c) => c === 'create')).toHaveLength(1);
  });

  it('refuses to accept for another account than the one owning this computer, before asking the relay', async () => {
    const b = await world.computer(address('b'));
    b.store.setItem('nibbo.cloud.owner', JSON.stringify(crypto.randomUUID()));
    expect(await failure(b.devices.acceptConnectionRequest(crypto.randomUUID()))).toBe(MSG_OWNER_ACCEPT);
    expect(b.calls).toEqual([]);
  });
});

describe('stored secrets', () => {
  it('keeps the root, credential and private key only sealed by the host, bound to the account and pair', async () => {
    const { a } = await paired();
    const p = await profileOf(a);
    const raw = await rawProfile(a, p);
    const text = JSON.stringify(raw);
    expect(raw.root).toBeUndefined();
    expect(raw.device).toEqual({ id: p.device!.id, publicKey: p.device!.publicKey });
    expect(text).not.toContain(p.root!);
    expect(text).not.toContain(p.device!.credential);
    expect(typeof raw.protectedSecrets).toBe('string');
    expect(a.secrets!.calls.at(-1)!.binding).toBe(`Tandrel:profile:${p.account}:${p.pair}`);
  });

  it('keeps a plain browser\'s private key as a key object that cannot be exported, and never calls a host', async () => {
    const c = await world.computer(address('plain'), { host: false });
    const p = await c.devices.createPair();
    const raw = await rawProfile(c, p);
    const key = (raw.device as { privateKey: CryptoKey }).privateKey;
    expect(key).toBeInstanceOf(CryptoKey);
    expect(key.extractable).toBe(false);
    expect(raw.root).toBe(p.root);
    expect(await profileOf(c)).toMatchObject({ trusted: true, root: p.root });
  });
});

describe('ending', () => {
  it('removes the pair on both computers once the relay says it ended, and only then', async () => {
    const { a, b } = await paired();
    const pb = await profileOf(b);
    // A status that names no pair is not enough while the pair still answers.
    b.rewriteAnswer('status', (body) => ({ ...body, pair: null, role: null }));
    expect((await b.devices.connectionState()).local).not.toBeNull();
    b.store.setItem('nibbo.pair', '{}');
    b.store.setItem('nibbo.inbox', '[]');
    await a.verifyAuthenticator();
    await a.devices.endPairing();
    expect(await a.devices.profile()).toBeNull();
    expect(a.store.getItem('nibbo.cloud.profile')).toBeNull();
    const state = await b.devices.connectionState();
    expect(state.local).toBeNull();
    expect(await b.devices.profile()).toBeNull();
    expect(b.store.getItem('nibbo.cloud.profile')).toBeNull();
    expect(b.store.getItem('nibbo.inbox')).toBeNull();
    expect(b.store.getItem('nibbo.pair.paused')).toBe('true');
    expect(pb.pair).not.toBeNull();
  });
});

describe('untrusted answers', () => {
  it.each([
    ['a wrong type', (body: Record<string, unknown>) => ({ ...body, canLeave: 'yes' }), { code: 'invalid_answer', status: 502 }],
    ['an address longer than any', (body: Record<string, unknown>) => ({ ...body, peers: [{ account: crypto.randomUUID(), email: 'x'.repeat(1025) }] }), { code: 'invalid_answer', status: 502 }],
    ['an approval without its sealed root', (body: Record<string, unknown>) => ({ ...body, wrapped: undefined }), MSG_RESTART_APPROVAL],
    ['an answer over 4 MB', (body: Record<string, unknown>) => ({ ...body, padding: 'x'.repeat(4 * 1024 * 1024) }), { code: 'cloud_unavailable', status: 200 }],
    ['a wrapped root over 80 characters', (body: Record<string, unknown>) => ({ ...body, wrapped: { ...(body.wrapped as object), cipher: 'A'.repeat(84) } }), 'Invalid encrypted data.'],
    ['a wrapped key with stray bits', (body: Record<string, unknown>) => ({ ...body, wrapped: { ...(body.wrapped as object), publicKey: 'B'.repeat(86) + 'B' } }), 'Invalid encoded data.'],
  ])('refuses %s and stores nothing', async (_name, change, expected) => {
    const aEmail = address('a');
    const bEmail = address('b');
    const a = await world.computer(aEmail);
    const b = await world.computer(bEmail);
    await a.devices.sendConnectionRequest(bEmail);
    await b.devices.acceptConnectionRequest((await b.devices.connectionState()).remote.incoming![0]!.id);
    await a.devices.refreshConnection();
    const before = await rawProfile(b, await profileOf(b));
    b.rewriteAnswer('status', change);
    expect(await failure(b.devices.finishApproval())).toEqual(expected);
    expect(await rawProfile(b, await profileOf(b))).toEqual(before);
    expect(b.calls).not.toContain('activate');
    await b.devices.refreshConnection();
    expect((await profileOf(b)).trusted).toBe(true);
  });

  it('derives codes that differ for another pair or key', async () => {
    const pair = crypto.randomUUID();
    const key = 'B' + 'A'.repeat(85) + 'A';
    const code = await deviceCode(pair, key);
    expect(await deviceCode(pair, key)).toBe(code);
    expect(await deviceCode(crypto.randomUUID(), key)).not.toBe(code);
    expect(await deviceCode(pair, 'B' + 'A'.repeat(85) + 'E')).not.toBe(code);
  });
});
