// Two accounts paired the way the program pairs them, each with one trusted
// device: create, invite, accept, approve, activate.
import { Client, Person, seal } from './client';
import type { AuthFixture } from './auth-fixture';

export interface Pair {
  pair: string;
  a: Client;
  b: Client;
}

let serial = 0;

export async function makePair(relay: string, auth: AuthFixture, name = 'p'): Promise<Pair> {
  const n = `${name}${++serial}.${Math.random().toString(36).slice(2, 8)}`;
  const a = new Client(relay, new Person(auth, `${n}.a@example.com`));
  const b = new Client(relay, new Person(auth, `${n}.b@example.com`));
  const pair = crypto.randomUUID();
  await a.ok('create', { pair, publicKey: a.device.publicKey });
  const { id } = (await a.ok('connect-request', { recipient: b.person.email })) as { id: string };
  await b.ok('connect-accept', { id, publicKey: b.device.publicKey });
  await a.ok('approve', { target: b.device.id, publicKey: a.device.publicKey, cipher: await seal('root') });
  await b.ok('activate');
  return { pair, a, b };
}

export async function generation(c: Client): Promise<string> {
  return ((await c.ok('history', { after: 0 })) as { generation: string }).generation;
}
