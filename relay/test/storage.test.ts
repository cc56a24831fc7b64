// What the relay keeps on disk: ids, numbers, hashes, the e-mail addresses of
// the pair's accounts, and the sealed texts exactly as the devices sent them.
// Never a credential, a ticket, a recovery proof or a token.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { randomBytes } from 'node:crypto';
import { afterAll, expect, it } from 'vitest';
import { AuthFixture } from './auth-fixture';
import { appOrigin, LiveSocket, seal } from './client';
import { startRelay } from './harness';
import { generation, makePair } from './pairs';

const dir = mkdtempSync(path.join(tmpdir(), 'relay-store-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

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
