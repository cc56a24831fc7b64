// Every call refuses bad bodies with a clear error and leaves the pair as it was.
import { expect, it } from 'vitest';
import { Client, seal } from './client';
import { generation, makePair } from './pairs';
import { useRelay } from './setup';

const w = useRelay();

it('refuses malformed bodies of every call and changes nothing', async () => {
  const { pair, a, b } = await makePair(w.relay.url, w.auth);
  const gen = await generation(a);
  await a.ok('append', { generation: gen, events: [{ id: crypto.randomUUID(), cipher: await seal('one') }] });
  const extra = new Client(w.relay.url, b.person);
  await extra.ok('request', { publicKey: extra.device.publicKey });

  const look = async () => ({
    a: await a.ok('status'),
    b: await b.ok('status'),
    history: await b.ok('history', { generation: gen, after: 0 }),
    snapshot: await a.ok('snapshot'),
  });
  const before = await look();

  const id = crypto.randomUUID();
  const cipher = await seal('x');
  const bad: [string, unknown][] = [
    ['create', { pair: 'nope', publicKey: a.device.publicKey }],
    ['create', { pair, publicKey: 'A'.repeat(87) }],
    ['connect-request', { recipient: 42 }],
    ['connect-request', { recipient: 'x@example.com', note: 'hi' }],
    ['connect-accept', { id: id.toUpperCase(), publicKey: a.device.publicKey }],
    ['connect-dismiss', {}],
    ['request', { publicKey: null }],
    ['approve', { target: extra.device.id, publicKey: a.device.publicKey, cipher: 'A'.repeat(81) }],
    ['approve', { target: extra.device.id, publicKey: a.device.publicKey }],
    ['activate', { now: true }],
    ['revoke', { target: [extra.device.id] }],
    ['leave', { pair: pair.toUpperCase() }],
    ['history', { generation: gen, after: -1 }],
    ['history', { generation: gen, after: 1.5 }],
    ['snapshot', { rev: 0 }],
    ['append', { generation: gen, events: [{ id, cipher }], snapshot: { id, rev: -1, cipher } }],
    ['append', { generation: gen, events: {} }],
    ['purge', { generation: gen }],
    ['ticket-mint', { device: a.device.id }],
    ['live', { id, cipher: 'A'.repeat(6401) }],
    ['recovery-set', { proof: 'short', cipher }],
    ['recover', { proof: 'A'.repeat(42) + 'B' }],
  ];
  for (const [name, body] of bad) {
    const r = await a.call(name, body, { mfa: true });
    expect([name, r.status, r.body.error]).toEqual([name, 400, 'invalid_request']);
    expect(r.body.message).toMatch(/\S/);
  }
  expect(await look()).toEqual(before);
});
