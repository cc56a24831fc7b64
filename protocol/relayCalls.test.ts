import { describe, expect, it } from 'vitest';
import { RELAY_CALLS } from './relayCalls';
import { ShapeError, checked, list, object, optional, text } from './shapes';

const key = 'B' + 'A'.repeat(84) + 'AA';
const pair = '0b3e6f7a-1c2d-4e5f-8a9b-0c1d2e3f4a5b';

describe('call bodies', () => {
  it.each([
    ['an unknown member', 'create', { pair, publicKey: key, extra: 1 }, 'Unknown field "extra" in body.'],
    ['a wrong type', 'request', { publicKey: 5 }, 'Invalid publicKey: expected a text.'],
    ['an upper-case UUID', 'leave', { pair: pair.toUpperCase() }, 'Invalid pair: a lower-case UUID.'],
    ['a key with stray bits', 'request', { publicKey: key.slice(0, -1) + 'B' }, 'Invalid publicKey: a raw P-256 public key in base64url.'],
    ['a seal over its limit', 'approve', { target: pair, publicKey: key, cipher: 'A'.repeat(81) }, 'Invalid cipher: base64url.'],
    ['a deep member', 'append', { generation: pair, events: [{ id: 'x', cipher: 'A'.repeat(40) }] }, 'Invalid events.0.id: a lower-case UUID.'],
    ['too many events', 'append', { generation: pair, events: Array(25).fill({ id: pair, cipher: 'A'.repeat(40) }) }, 'Invalid events: at most 24 entries.'],
    ['a fraction', 'history', { after: 1.5 }, 'Invalid after: a whole number from 0 to 9007199254740991.'],
  ] as const)('refuses %s', (_name, call, body, message) => {
    const r = checked<unknown>(RELAY_CALLS[call].body, body);
    expect(r.ok).toBe(false);
    expect(!r.ok && r.error.message).toBe(message);
  });

  it('reads an address trimmed and in lower case, and keeps a null generation', () => {
    expect(RELAY_CALLS['connect-request'].body.read({ recipient: '  Kim@Example.COM ' })).toEqual({ recipient: 'kim@example.com' });
    expect(RELAY_CALLS.history.body.read({ generation: null, after: 0 })).toEqual({ generation: null, after: 0 });
    expect(RELAY_CALLS.history.body.read({ after: 3 })).toEqual({ after: 3 });
  });
});

describe('answers', () => {
  it('drop members they do not know, except history rows, which keep every member', () => {
    const status = RELAY_CALLS.status.answer.read({ pair: null, role: null, canLeave: false, newer: 1, incoming: [] });
    expect(status).toEqual({ pair: null, role: null, canLeave: false, incoming: [] });
    const history = RELAY_CALLS.history.answer.read({
      generation: pair,
      events: [{ seq: 1, id: pair, actor: pair, cipher: 'c', stored: 5, extra: 'kept' }],
      after: 1,
      more: false,
    });
    expect(history.events[0]).toMatchObject({ extra: 'kept' });
  });

  it.each([
    ['a device state the table does not know', { pair, role: 'a', canLeave: true, deviceState: 'royal' }],
    ['a role that is not a or b', { pair, role: 'c', canLeave: true }],
    ['a device entry without its key', { pair, role: 'a', canLeave: true, devices: [{ id: pair, account: pair, state: 'pending', initial: true, created: 1 }] }],
    ['a list as the answer', []],
  ])('refuse %s', (_name, value) => {
    expect(() => RELAY_CALLS.status.answer.read(value)).toThrow(ShapeError);
  });
});

describe('shapes', () => {
  it('name optional members as absent, never as undefined', () => {
    const s = object({ a: optional(text()), b: list(text({ max: 2 }), 3) });
    expect(Object.keys(s.read({ a: undefined, b: [] }))).toEqual(['b']);
    expect(() => s.read({ b: ['abc'] })).toThrow('Invalid b.0: a text.');
  });
});
