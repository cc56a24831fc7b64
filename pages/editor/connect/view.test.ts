import { describe, expect, it } from 'vitest';
import type { ConnectionState, DeviceView, PairProfile, ProfilePointer, StatusAnswer } from '../../cloud';
import { CLOUD_MESSAGES, cloudErrorText } from './cloudMessages';
import { CloudError } from '../../cloud';
import { connectView } from './view';

const ME = '11111111-1111-4111-8111-111111111111';
const PARTNER = '22222222-2222-4222-8222-222222222222';
const PAIR = '33333333-3333-4333-8333-333333333333';
const OTHER_PAIR = '44444444-4444-4444-8444-444444444444';
const ROOT = 'A'.repeat(43);

const login = { issuer: 'http://auth', user: ME, email: 'me@example.test', access: 'a', refresh: 'r', expires: 0, mfa: 0 };
const trusted: PairProfile = { account: ME, pair: PAIR, role: 'a', root: ROOT, trusted: true };
const pointer: ProfilePointer = { relay: 'http://relay', pair: PAIR, account: ME, role: 'a', connected: true };
const peers = [
  { account: ME, email: 'me@example.test' },
  { account: PARTNER, email: 'partner@example.test' },
];
const paired: StatusAnswer = { pair: PAIR, role: 'a', canLeave: true, deviceState: 'trusted', emailRequests: true, peers };

function state(remote: StatusAnswer, local: PairProfile | null = trusted, sync: ConnectionState['sync'] = null): ConnectionState {
  return { login, local, remote, sync };
}

const device = (over: Partial<DeviceView>): DeviceView => ({
  id: 'd', account: ME, state: 'trusted', initial: false, created: 0, code: '00000 00000 00000 00000', thisDevice: false, ownAccount: true, ...over,
});

describe('the Connect page step', () => {
  const cases: [string, ConnectionState, ProfilePointer | null, string][] = [
    ['a relay without connection requests', state({ pair: null, role: null, canLeave: false }, null), null, 'update'],
    ['no pair yet', state({ pair: null, role: null, canLeave: false, emailRequests: true }, null), null, 'connect'],
    ['a pair whose partner has not joined', state({ ...paired, peers: [peers[0]!] }), pointer, 'connect'],
    ['a trusted computer of a connected pair', state(paired), pointer, 'ready'],
    ['the accepted request, before the partner finishes', state({ ...paired, deviceState: 'pending', initial: true }, { ...trusted, root: undefined, trusted: false }), null, 'finishing'],
    ['a further computer waiting for approval', state({ ...paired, deviceState: 'pending', initial: false }, { ...trusted, root: undefined, trusted: false }), null, 'approve'],
    ['a trusted profile without the pointer', state(paired), null, 'approve'],
    ['a pointer to another pair', state(paired), { ...pointer, pair: OTHER_PAIR }, 'approve'],
    ['an archive copy not chosen yet', state(paired, trusted, { choice: null, paused: false }), pointer, 'approve'],
    ['a paused archive copy', state(paired, trusted, { choice: null, paused: true }), pointer, 'ready'],
    ['a revoked computer', state({ ...paired, deviceState: 'revoked' }, { ...trusted, root: undefined, trusted: false }), pointer, 'approve'],
  ];
  it.each(cases)('%s', (_, s, p, step) => {
    expect(connectView(s, p, []).step).toBe(step);
  });
});

describe('the computers it lists', () => {
  const list = [
    device({ id: 'this', thisDevice: true }),
    device({ id: 'mine-waiting', state: 'pending' }),
    device({ id: 'partners-waiting', state: 'pending', account: PARTNER, ownAccount: false }),
    device({ id: 'mine-approved', state: 'approved' }),
    device({ id: 'partners', account: PARTNER, ownAccount: false }),
    device({ id: 'gone', state: 'revoked' }),
  ];

  it('offers approval only of this account’s other computers, and lists every computer holding the root', () => {
    const v = connectView(state(paired), pointer, list);
    expect(v.waiting.map((d) => d.id)).toEqual(['mine-waiting']);
    expect(v.trusted.map((d) => d.id)).toEqual(['this', 'mine-approved', 'partners']);
    expect(v.partner).toBe('partner@example.test');
  });

  it('lists nothing on a computer that is not set up', () => {
    const v = connectView(state({ ...paired, deviceState: 'pending' }, { ...trusted, trusted: false, root: undefined }), null, list);
    expect([v.waiting, v.trusted, v.setUp]).toEqual([[], [], false]);
  });
});

describe('cloud error texts', () => {
  it.each([
    [new CloudError('connection_unavailable', 409), CLOUD_MESSAGES.connection_unavailable],
    [new CloudError('sign_in_required', 401), 'Sign in again to continue.'],
    [new CloudError('approval_expired', 409), 'approval_expired'],
    [new Error('The approval request has expired.'), 'The approval request has expired.'],
    [new Error(''), 'Something went wrong. Try again.'],
    ['thrown text', 'Something went wrong. Try again.'],
  ])('%s', (e, text) => {
    expect(cloudErrorText(e)).toBe(text);
  });
});
