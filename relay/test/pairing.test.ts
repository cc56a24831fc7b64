// Pairing and devices as the program walks through them, with the refusals
// each step must give.
import { describe, expect, it } from 'vitest';
import { Client, LiveSocket, seal } from './client';
import { useRelay } from './setup';

const w = useRelay();

describe('pairing and devices', () => {
  it('creates, invites, accepts, approves, activates, adds a second device, revokes it and ends the pair', async () => {
    const alice = w.person('alice');
    const bob = w.person('bob');
    const a1 = new Client(w.relay.url, alice);
    const b1 = new Client(w.relay.url, bob);
    const pair = crypto.randomUUID();

    // Create; a repeat after a lost answer is harmless.
    const created = await a1.ok('create', { pair, publicKey: a1.device.publicKey });
    expect(created).toEqual({ pair, role: 'a', deviceState: 'trusted' });
    expect(await a1.ok('create', { pair, publicKey: a1.device.publicKey })).toEqual(created);
    // Another account cannot take the same pair id, nor make a second pair here.
    const intruder = new Client(w.relay.url, w.person('eve'));
    expect((await intruder.call('create', { pair, publicKey: intruder.device.publicKey })).body.error).toBe('pair_exists');
    const second = new Client(w.relay.url, alice);
    expect((await second.call('create', { pair: crypto.randomUUID(), publicKey: second.device.publicKey })).body.error).toBe('pair_exists');

    let st = await a1.ok('status');
    expect(st).toMatchObject({ pair, role: 'a', deviceState: 'trusted', canLeave: true, recovery: false });
    expect(st.peers).toEqual([{ account: alice.account, email: alice.email }]);

    // Invite.
    expect((await a1.call('connect-request', { recipient: alice.email })).body.error).toBe('invalid_recipient');
    expect((await a1.call('connect-request', { recipient: 'not an address' })).body.error).toBe('invalid_request');
    const { id } = (await a1.ok('connect-request', { recipient: `  ${bob.email.toUpperCase()} ` })) as { id: string };
    expect((await a1.ok('status')).outgoing).toEqual({ id, recipient: bob.email });
    expect((await b1.ok('status', {}, { device: null })).incoming).toEqual([{ id, sender: alice.email }]);

    // Accept: only the address it was made for; a repeat is harmless.
    const eve = new Client(w.relay.url, w.person('eve'));
    expect((await eve.call('connect-accept', { id, publicKey: eve.device.publicKey })).body.error).toBe('connection_unavailable');
    const accepted = await b1.ok('connect-accept', { id, publicKey: b1.device.publicKey });
    expect(accepted).toEqual({ pair, role: 'b', deviceState: 'pending' });
    expect(await b1.ok('connect-accept', { id, publicKey: b1.device.publicKey })).toEqual(accepted);
    expect((await b1.ok('status')).incoming).toEqual([]);
    expect((await a1.ok('status')).outgoing).toBeUndefined();
    expect((await a1.call('connect-request', { recipient: 'x@example.com' })).body.error).toBe('pair_already_connected');

    // Until approved, the new device reads nothing.
    expect((await b1.call('history', { after: 0 })).body.error).toBe('device_required');
    expect((await b1.call('activate')).body.error).toBe('device_required');

    st = await a1.ok('status');
    expect(st.peers).toHaveLength(2);
    expect(st.devices).toContainEqual(expect.objectContaining({ id: b1.device.id, account: bob.account, state: 'pending', initial: true }));

    // Approve (repeat harmless), then the device activates itself.
    const wrap = { publicKey: a1.device.publicKey, cipher: await seal('the root') };
    await a1.ok('approve', { target: b1.device.id, ...wrap });
    await a1.ok('approve', { target: b1.device.id, ...wrap });
    st = await b1.ok('status');
    expect(st).toMatchObject({ deviceState: 'approved', initial: true, wrapped: wrap, canLeave: false });
    expect(await b1.ok('activate')).toEqual({ deviceState: 'trusted' });
    expect(await b1.ok('activate')).toEqual({ deviceState: 'trusted' });
    expect((await b1.ok('status')).canLeave).toBe(true);

    // A second computer of bob asks, is approved by bob's first, activates.
    const b2 = new Client(w.relay.url, bob);
    expect(await b2.ok('request', { publicKey: b2.device.publicKey })).toEqual({ pair, role: 'b', deviceState: 'pending' });
    expect(await b2.ok('request', { publicKey: b2.device.publicKey })).toEqual({ pair, role: 'b', deviceState: 'pending' });
    expect((await b2.call('ticket-mint')).body.error).toBe('device_required');
    expect((await b1.ok('status')).devices).toContainEqual(expect.objectContaining({ id: b2.device.id, state: 'pending', initial: false }));
    await b1.ok('approve', { target: b2.device.id, publicKey: b1.device.publicKey, cipher: await seal('root again') });
    await b2.ok('activate');
    const socket = await b2.socket();

    // The device headers of one account do nothing for another.
    const stolen = await b1.call('history', { after: 0 }, { token: await alice.token() });
    expect(stolen.body.error).toBe('device_required');
    const wrongCredential = new Client(w.relay.url, bob, { ...b2.device, credential: a1.device.credential });
    expect((await wrongCredential.call('history', { after: 0 })).body.error).toBe('device_required');
    expect((await wrongCredential.ok('status')).deviceState).toBeUndefined();

    // Revoke: only with a recent authenticator and only own devices; its socket closes with 4003.
    expect((await b1.call('revoke', { target: b2.device.id })).body.error).toBe('recent_mfa_required');
    expect((await a1.call('revoke', { target: b2.device.id }, { mfa: true })).body.error).toBe('device_unknown');
    await b1.ok('revoke', { target: b2.device.id }, { mfa: true });
    expect(await socket.closedWith()).toBe(4003);
    for (const name of ['history', 'ticket-mint', 'activate']) {
      expect((await b2.call(name, name === 'history' ? { after: 0 } : {})).body.error).toBe('device_required');
    }
    expect((await b2.ok('status')).deviceState).toBe('revoked');
    expect((await b2.call('request', { publicKey: b2.device.publicKey })).body.error).toBe('device_required');
    // An approval for a device that is no longer waiting has expired.
    const late = await a1.call('approve', { target: b2.device.id, publicKey: a1.device.publicKey, cipher: await seal('x') });
    expect([late.status, late.body.error]).toEqual([409, 'approval_expired']);
    expect((await a1.call('approve', { target: crypto.randomUUID(), ...wrap })).body.error).toBe('approval_expired');

    // Leave: a trusted device with a recent authenticator ends the pair for both.
    const bobSocket = await b1.socket();
    expect((await b2.call('leave', { pair }, { mfa: true })).body.error).toBe('leave_unavailable');
    expect(await a1.ok('leave', { pair }, { mfa: true })).toEqual({ pair: null });
    expect(await bobSocket.closedWith()).toBe(4003);
    expect(await a1.ok('leave', { pair }, { mfa: true })).toEqual({ pair: null });
    expect(await b1.ok('status')).toMatchObject({ pair: null, canLeave: true });
    expect(await a1.ok('status', {}, { device: null })).toMatchObject({ pair: null, canLeave: false });
    expect((await b1.call('history', { after: 0 })).body.error).toBe('pair_ended');
    // Both accounts are free to pair again.
    const fresh = new Client(w.relay.url, bob);
    expect((await fresh.ok('create', { pair: crypto.randomUUID(), publicKey: fresh.device.publicKey })).role).toBe('a');
  });

  it('withdraws and declines connection requests', async () => {
    const a = new Client(w.relay.url, w.person('dana'));
    const bob = w.person('finn');
    const carol = w.person('gus');
    await a.ok('create', { pair: crypto.randomUUID(), publicKey: a.device.publicKey });
    const first = (await a.ok('connect-request', { recipient: bob.email })) as { id: string };
    // A new request replaces the open one, at the old address too.
    const second = (await a.ok('connect-request', { recipient: carol.email })) as { id: string };
    const b = new Client(w.relay.url, bob);
    expect((await b.ok('status', {}, { device: null })).incoming).toEqual([]);
    expect((await b.call('connect-accept', { id: first.id, publicKey: b.device.publicKey })).body.error).toBe('connection_unavailable');
    // The recipient declines.
    const c = new Client(w.relay.url, carol);
    expect(await c.ok('connect-dismiss', { id: second.id }, { device: null })).toEqual({ dismissed: true });
    expect((await c.ok('status', {}, { device: null })).incoming).toEqual([]);
    expect((await a.ok('status')).outgoing).toBeUndefined();
    expect((await c.call('connect-accept', { id: second.id, publicKey: c.device.publicKey })).body.error).toBe('connection_unavailable');
    // The sender withdraws; a second dismiss is harmless.
    const third = (await a.ok('connect-request', { recipient: carol.email })) as { id: string };
    expect(await a.ok('connect-dismiss', { id: third.id })).toEqual({ dismissed: true });
    expect(await a.ok('connect-dismiss', { id: third.id })).toEqual({ dismissed: false });
    expect((await c.ok('status', {}, { device: null })).incoming).toEqual([]);
    // The failed accepts left carol free.
    expect((await c.ok('status', {}, { device: null })).pair).toBeNull();
  });

  it('recovers a pair with its recovery code', async () => {
    const a = new Client(w.relay.url, w.person('rita'));
    await a.ok('create', { pair: crypto.randomUUID(), publicKey: a.device.publicKey });
    const proof = Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url');
    const cipher = await seal('root under the code');
    // Before a code is set, recovering is refused the same way as a wrong code.
    const early = new Client(w.relay.url, a.person);
    await early.ok('request', { publicKey: early.device.publicKey });
    const none = await early.call('recover', { proof }, { mfa: true });
    expect([none.status, none.body.error]).toEqual([403, 'invalid_recovery']);
    expect((await a.call('recovery-set', { proof, cipher })).body.error).toBe('recent_mfa_required');
    await a.ok('recovery-set', { proof, cipher }, { mfa: true });
    expect((await a.ok('status')).recovery).toBe(true);

    // A new computer of the same account registers and proves the code.
    const lost = new Client(w.relay.url, a.person);
    await lost.ok('request', { publicKey: lost.device.publicKey });
    const wrong = Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url');
    const refused = await lost.call('recover', { proof: wrong }, { mfa: true });
    expect([refused.status, refused.body.error]).toEqual([403, 'invalid_recovery']);
    expect((await lost.ok('status')).deviceState).toBe('pending');
    expect(await lost.ok('recover', { proof }, { mfa: true })).toEqual({ cipher, deviceState: 'recovering' });
    expect((await lost.ok('status')).deviceState).toBe('recovering');
    await lost.ok('activate');
    expect((await lost.ok('status')).deviceState).toBe('trusted');
    const s: LiveSocket = await lost.socket();
    expect(await s.next()).toEqual({ peer: false });
    s.close();
  });
});
