// What the relay keeps on disk: ids, numbers, hashes, the e-mail addresses of
// the pair's accounts, and the sealed texts exactly as the devices sent them.
// Never a credential, a ticket, a recovery proof or a token.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { randomBytes } from 'node:crypto';
import { afterAll, describe, expect, it } from 'vitest';
import { AuthFixture } from './auth-fixture';
import { appOrigin, LiveSocket, refusedUpgrade, seal } from './client';
import { startRelay } from './harness';
import { generation, makePair } from './pairs';

const dir = mkdtempSync(path.join(tmpdir(), 'relay-store-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

// The objects' database files under a persistence folder, with their sizes
// (each namespace's metadata.sqlite aside).
function databases(root: string, found = new Map<string, number>()): Map<string, number> {
  for (const name of readdirSync(root)) {
    const p = path.join(root, name);
    if (statSync(p).isDirectory()) databases(p, found);
    else if (name.endsWith('.sqlite') && name !== 'metadata.sqlite') found.set(p, statSync(p).size);
  }
  return found;
}

const b64 = (n: number) => randomBytes(n).toString('base64url');

// Upgrades nobody was given a ticket for: random pairs, a known pair with a
// made-up secret, a real one moved to another pair, reshaped or lengthened,
// no ticket, no "nibbo-v2".
function forgedUpgrades(pair: string, ticket: string): string[][] {
  const list: string[][] = [];
  for (let i = 0; i < 24; i++) list.push(['nibbo-v2', `${crypto.randomUUID()}.${b64(32)}`]);
  list.push(['nibbo-v2', `${pair}.${b64(32)}`]);
  list.push(['nibbo-v2', `${crypto.randomUUID()}.${ticket.split('.')[1]}`]);
  list.push(['nibbo-v2', `${ticket}x`]);
  // The same ticket made to last longer.
  const raw = Buffer.from(ticket.split('.')[1]!, 'base64url');
  raw[4] = (raw[4]! + 1) % 256;
  list.push(['nibbo-v2', `${pair}.${raw.toString('base64url')}`]);
  list.push(['nibbo-v2']);
  list.push([ticket]);
  list.push([]);
  return list;
}

async function refuseAll(url: string, upgrades: string[][]): Promise<number[]> {
  const statuses: number[] = [];
  for (const protocols of upgrades) {
    const r = await refusedUpgrade(url, protocols);
    expect(r.headers['vary']).toBe('Origin');
    if (r.status === 429) expect(Number(r.headers['retry-after'])).toBeGreaterThan(0);
    statuses.push(r.status);
  }
  return statuses;
}

describe('refused socket upgrades', () => {
  it('touch no object and store nothing, and an address that keeps trying is slowed down', async () => {
    const auth = await AuthFixture.start();
    const persist = mkdtempSync(path.join(tmpdir(), 'relay-refused-'));
    const relay = await startRelay({ supabaseUrl: auth.url, origins: appOrigin, persist });
    try {
      const { pair, a } = await makePair(relay.url, auth);
      const { ticket } = (await a.ok('ticket-mint')) as { ticket: string };
      const before = databases(persist);
      const statuses = await refuseAll(relay.url, forgedUpgrades(pair, ticket));
      expect(databases(persist)).toEqual(before);
      // A burst of refusals, then 429 for every further one.
      expect(statuses.slice(0, 10)).toEqual(Array(10).fill(401));
      expect(statuses.slice(12)).toEqual(Array(statuses.length - 12).fill(429));
      // The ticket those forgeries were made from still opens its socket.
      (await LiveSocket.open(relay.url, ticket)).close();
    } finally {
      await relay.stop();
      await auth.stop();
      rmSync(persist, { recursive: true, force: true });
    }
  });

  it('reach no object at all with a ticket secret set, while minted tickets still open sockets', async () => {
    const auth = await AuthFixture.start();
    const persist = mkdtempSync(path.join(tmpdir(), 'relay-refused-'));
    const relay = await startRelay({ supabaseUrl: auth.url, origins: appOrigin, persist, ticketSecret: b64(32) });
    try {
      const statuses = await refuseAll(relay.url, forgedUpgrades(crypto.randomUUID(), `${crypto.randomUUID()}.${b64(32)}`));
      expect(new Set(statuses)).toEqual(new Set([401, 429]));
      expect(databases(persist).size).toBe(0);
      const { a } = await makePair(relay.url, auth);
      const s = await a.socket();
      expect(await s.next()).toEqual({ peer: false });
      s.close();
    } finally {
      await relay.stop();
      await auth.stop();
      rmSync(persist, { recursive: true, force: true });
    }
  });
});

function stored(root: string): Buffer {
  const parts: Buffer[] = [];
  for (const name of readdirSync(root)) {
    const p = path.join(root, name);
    parts.push(statSync(p).isDirectory() ? stored(p) : readFileSync(p));
  }
  return Buffer.concat(parts);
}

it('stores no plaintext, credential, ticket, proof or token', async () => {
  const auth = await AuthFixture.start();
  const relay = await startRelay({ supabaseUrl: auth.url, origins: appOrigin, persist: dir });
  const secrets: string[] = [];
  const ciphers: string[] = [];
  try {
    const { a, b } = await makePair(relay.url, auth);
    secrets.push(a.device.credential, b.device.credential, await a.person.token(), await b.person.mfaToken());
    const gen = await generation(a);
    const event = await seal('PLAIN-EVENT: a hug from Ada');
    const snapshot = await seal('PLAIN-SNAPSHOT: {"nibbo.cfg":{}}');
    ciphers.push(event, snapshot);
    await a.ok('append', { generation: gen, events: [{ id: crypto.randomUUID(), cipher: event }], snapshot: { id: crypto.randomUUID(), rev: 0, cipher: snapshot } });

    const proof = randomBytes(32).toString('base64url');
    secrets.push(proof);
    await a.ok('recovery-set', { proof, cipher: await seal('root') }, { mfa: true });

    const sa = await a.socket();
    const { ticket } = (await b.ok('ticket-mint')) as { ticket: string };
    secrets.push(ticket.split('.')[1]!);
    const sb = await LiveSocket.open(relay.url, ticket);
    await b.ok('live', { id: crypto.randomUUID(), cipher: await seal('PLAIN-LIVE') });
    sa.close();
    sb.close();

    const room = await LiveSocket.connect(`${relay.url.replace(/^http/, 'ws')}/v1/room/${randomBytes(16).toString('hex')}?side=a&delivery=ack`, []);
    await room.next();
    const held = await seal('PLAIN-ROOM');
    ciphers.push(held);
    room.send(JSON.stringify({ t: 'msg', b: held, q: 1, id: randomBytes(8).toString('hex') }));
    await room.next();
    room.close();
  } finally {
    await relay.stop();
    await auth.stop();
  }

  const disk = stored(dir);
  expect(disk.length).toBeGreaterThan(0);
  for (const c of ciphers) expect(disk.includes(c)).toBe(true);
  for (const text of ['PLAIN-', ...secrets]) expect(disk.includes(text), text.slice(0, 12)).toBe(false);
});
