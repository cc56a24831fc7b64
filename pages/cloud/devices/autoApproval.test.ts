import { describe, expect, it } from 'vitest';
import type { StatusAnswer } from '../relayClient';
import { partnersFirstDevice, type StatusDevice } from './autoApproval';
import type { PairProfile } from './profile';

const me = crypto.randomUUID();
const partner = crypto.randomUUID();
const pair = crypto.randomUUID();
const invitation = crypto.randomUUID();
const key = 'B' + 'A'.repeat(85) + 'A';
const other = 'B' + 'A'.repeat(85) + 'E';

const first: StatusDevice = { id: crypto.randomUUID(), account: partner, state: 'pending', initial: true, publicKey: key, created: 1 };
const mine: StatusDevice = { id: crypto.randomUUID(), account: me, state: 'trusted', initial: false, publicKey: other, created: 0 };

const profile: PairProfile = { account: me, pair, role: 'a', root: 'r', trusted: true, invited: { id: invitation, recipient: 'kim@example.test' } };
const status: StatusAnswer = {
  pair,
  role: 'a',
  canLeave: true,
  deviceState: 'trusted',
  peers: [{ account: me, email: 'me@example.test' }, { account: partner, email: 'kim@example.test' }],
  devices: [mine, first],
};

describe('which device is approved without the owner', () => {
  it('approves the invited partner\'s one waiting first computer', () => {
    expect(partnersFirstDevice(profile, status)).toEqual(first);
    expect(partnersFirstDevice({ ...profile, autoApproved: { id: first.id, publicKey: key } }, status)).toEqual(first);
  });

  it.each([
    ['this device sent no invitation', { ...profile, invited: undefined }, status],
    ['the relay still lists the invitation as open', profile, { ...status, outgoing: { id: invitation, recipient: 'kim@example.test' } }],
    ['another address joined', profile, { ...status, peers: [status.peers![0]!, { account: partner, email: 'eve@example.test' }] }],
    ['the partner has not joined', profile, { ...status, peers: [status.peers![0]!] }],
    ['the partner has a second device', profile, { ...status, devices: [mine, first, { ...first, id: crypto.randomUUID(), publicKey: other }] }],
    ['the waiting device did not accept an invitation', profile, { ...status, devices: [mine, { ...first, initial: false }] }],
    ['the device is approved already', profile, { ...status, devices: [mine, { ...first, state: 'approved' as const }] }],
    ['another device was approved so before', { ...profile, autoApproved: { id: crypto.randomUUID(), publicKey: key } }, status],
    ['the key changed since', { ...profile, autoApproved: { id: first.id, publicKey: other } }, status],
    ['the only waiting device is of this account', profile, { ...status, devices: [mine, { ...first, account: me }] }],
  ])('approves none when %s', (_name, p, st) => {
    expect(partnersFirstDevice(p as PairProfile, st as StatusAnswer)).toBeNull();
  });
});
