// The link status record as both windows read it back.
import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support';
import { normaliseLinkStatus, readLinkStatus, writeLinkStatus } from './linkStatus';

describe('link status record', () => {
  it.each([
    ['on with the partner', { state: 'on', peer: true }, { state: 'on', peer: true }],
    ['connecting', { state: 'connecting', peer: false }, { state: 'connecting', peer: false }],
    ['a partner online without an open socket', { state: 'off', peer: true }, { state: 'off', peer: false }],
    ['an unknown state', { state: 'up', peer: true }, { state: 'off', peer: false }],
    ['a peer that is not a boolean', { state: 'on', peer: 'yes' }, { state: 'on', peer: false }],
    ['nothing stored', null, { state: 'off', peer: false }],
  ])('%s', (_name, stored, read) => {
    expect(normaliseLinkStatus(stored)).toEqual(read);
  });

  it('reads back what was written, and off from storage that refuses', () => {
    const store = new MemoryStorage();
    writeLinkStatus(store, { state: 'on', peer: true });
    expect(store.getItem('nibbo.link')).toBe('{"state":"on","peer":true}');
    expect(readLinkStatus(store)).toEqual({ state: 'on', peer: true });
    store.setItem('nibbo.link', '{not json');
    expect(readLinkStatus(store)).toEqual({ state: 'off', peer: false });
    expect(readLinkStatus(null)).toEqual({ state: 'off', peer: false });
  });
});
