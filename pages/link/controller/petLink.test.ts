// The pair the pet window's link is given: none while delivery is paused, the
// cloud pair of a counting profile pointer first, else a legacy pair that counts.
import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support';
import type { CloudParts } from '../../cloud';
import { readPairDescriptor } from './petLink';

const RELAY = 'https://relay.example';
const ACCOUNT = '0b0b0b0b-0000-4000-8000-000000000001';
const PAIR = 'c0ffee00-0000-4000-8000-000000000001';
const SECRET = 'A'.repeat(43);

/** Cloud parts with just what the pointer's check reads: the relay and the signed-in account. */
const parts = (store: MemoryStorage, account: string | null = ACCOUNT): CloudParts =>
  ({ store, archive: null, devices: { account: { service: { settings: { relay: RELAY } }, current: () => (account ? { user: account } : null) } } }) as unknown as CloudParts;

describe('the pet window\'s pair descriptor', () => {
  const pointer = JSON.stringify({ relay: RELAY, pair: PAIR, account: ACCOUNT, role: 'b', connected: false });
  const legacy = JSON.stringify({ url: RELAY, role: 'a', secret: SECRET });
  const cases: [string, Record<string, string>, string | null, unknown][] = [
    ['a cloud pair', { 'nibbo.cloud.profile': pointer }, ACCOUNT, { cloud: true, room: PAIR, role: 'b', connected: false }],
    ['the cloud pair before a legacy one', { 'nibbo.cloud.profile': pointer, 'nibbo.pair': legacy }, ACCOUNT, { cloud: true, room: PAIR, role: 'b', connected: false }],
    ['a pointer of another account: the legacy pair', { 'nibbo.cloud.profile': pointer, 'nibbo.pair': legacy }, 'someone-else', { url: RELAY, role: 'a', secret: SECRET }],
    ['a protected legacy secret outside the desktop program', { 'nibbo.pair': JSON.stringify({ url: RELAY, role: 'a', protectedSecret: 'x' }) }, ACCOUNT, null],
    ['paused', { 'nibbo.cloud.profile': pointer, 'nibbo.pair': legacy, 'nibbo.pair.paused': 'true' }, ACCOUNT, null],
    ['nothing stored', {}, ACCOUNT, null],
  ];
  it.each(cases)('%s', (_name, initial, account, descriptor) => {
    const store = new MemoryStorage(initial);
    expect(readPairDescriptor(store, parts(store, account), false)).toEqual(descriptor);
  });
});
