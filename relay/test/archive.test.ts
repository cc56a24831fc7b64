// The archive: numbering, repeats, paging, snapshots and their conflicts,
// purge to a new generation, and refusals that leave it as it was.
import { describe, expect, it } from 'vitest';
import { Client, seal } from './client';
import { generation, makePair } from './pairs';
import { useRelay } from './setup';

const w = useRelay();

type Event = { seq: number; id: string; actor: string; cipher: string; stored: number };
type History = { generation: string; events: Event[]; after: number; more: boolean };

async function events(n: number) {
  return Promise.all(Array.from({ length: n }, async (_, i) => ({ id: crypto.randomUUID(), cipher: await seal(`event ${i}`) })));
}

async function allHistory(c: Client): Promise<Event[]> {
  const out: Event[] = [];
  let after = 0;
  const gen = await generation(c);
  for (;;) {
    const h = (await c.ok('history', { generation: gen, after })) as History;
    out.push(...h.events);
    after = h.after;
    if (!h.more) return out;
  }
}

describe('archive', () => {
  it('numbers appends in order, acknowledges repeats without storing them twice, and pages history', async () => {
    const { a, b } = await makePair(w.relay.url, w.auth);
    const gen = await generation(a);
    const first = await events(3);
    const r = await a.ok('append', { generation: gen, events: first });
    expect(r).toMatchObject({ generation: gen, ids: first.map((e) => e.id), conflict: false });
    expect(typeof r.at).toBe('number');
    // The answer was lost: the same events again change nothing.
    expect((await a.ok('append', { generation: gen, events: first })).ids).toEqual(first.map((e) => e.id));
    // The partner cannot reuse an id.
    expect((await b.call('append', { generation: gen, events: [first[0]] })).body.error).toBe('event_exists');
    const mine = await events(2);
    await b.ok('append', { generation: gen, events: mine });

    const h = (await b.ok('history', { generation: gen, after: 0 })) as History;
    expect(h.events.map((e) => [e.seq, e.id, e.actor, e.cipher])).toEqual([
      ...first.map((e, i) => [i + 1, e.id, a.person.account, e.cipher]),
      ...mine.map((e, i) => [i + 4, e.id, b.person.account, e.cipher]),
    ]);
    expect([h.after, h.more]).toEqual([5, false]);
    expect((await a.ok('history', { generation: gen, after: 3 })) as History).toMatchObject({ after: 5, events: [{ seq: 4 }, { seq: 5 }] });

    // Past one page: 445 more in full batches.
    for (let i = 0; i < 19; i++) await a.ok('append', { generation: gen, events: await events(i < 18 ? 24 : 13) });
    const p1 = (await a.ok('history', { generation: gen, after: 0 })) as History;
    expect([p1.events.length, p1.after, p1.more]).toEqual([200, 200, true]);
    const all = await allHistory(a);
    expect(all.map((e) => e.seq)).toEqual(Array.from({ length: 450 }, (_, i) => i + 1));
    expect(new Set(all.map((e) => e.id)).size).toBe(450);
  });

  it('refuses bad appends and stores nothing from them', async () => {
    const { a } = await makePair(w.relay.url, w.auth);
    const gen = await generation(a);
    const good = (await events(1))[0]!;
    const cases: [string, unknown, string][] = [
      ['a stale generation', { generation: crypto.randomUUID(), events: [good] }, 'archive_changed'],
      ['25 events', { generation: gen, events: await events(25) }, 'invalid_request'],
      ['a cipher of 6401 characters', { generation: gen, events: [good, { id: crypto.randomUUID(), cipher: 'A'.repeat(6401) }] }, 'invalid_request'],
      ['a malformed event id', { generation: gen, events: [good, { id: 'NOT-A-UUID', cipher: good.cipher }] }, 'invalid_request'],
      ['a cipher that is not base64url', { generation: gen, events: [{ id: crypto.randomUUID(), cipher: `${'A'.repeat(40)}+/=` }] }, 'invalid_request'],
      ['an extra member', { generation: gen, events: [{ ...good, at: 5 }] }, 'invalid_request'],
      ['a snapshot without rev', { generation: gen, events: [good], snapshot: { id: crypto.randomUUID(), cipher: good.cipher } }, 'invalid_request'],
    ];
    for (const [what, body, error] of cases) {
      const r = await a.call('append', body);
      expect([what, r.body.error]).toEqual([what, error]);
    }
    expect((await a.ok('history', { generation: gen, after: 0 })).events).toEqual([]);
    expect((await a.ok('snapshot')).snapshot).toBeNull();
  });

  it('keeps one snapshot per account and reports a conflict for a stale revision', async () => {
    const { a, b } = await makePair(w.relay.url, w.auth);
    const gen = await generation(a);
    const a2 = new Client(w.relay.url, a.person);
    await a2.ok('request', { publicKey: a2.device.publicKey });
    await a.ok('approve', { target: a2.device.id, publicKey: a.device.publicKey, cipher: await seal('root') });
    await a2.ok('activate');

    const s1 = { id: crypto.randomUUID(), rev: 0, cipher: await seal('pet one') };
    const r1 = await a.ok('append', { generation: gen, events: [], snapshot: s1 });
    expect(r1).toMatchObject({ conflict: false, snapshot: { id: s1.id, rev: 1 } });
    const stored = (r1.snapshot as { stored: number }).stored;
    // A lost answer: the same snapshot again is accepted as it stands.
    expect((await a.ok('append', { generation: gen, events: [], snapshot: s1 })).snapshot).toEqual({ id: s1.id, rev: 1, stored });
    expect(await a2.ok('snapshot')).toEqual({ generation: gen, snapshot: { id: s1.id, rev: 1, cipher: s1.cipher, stored } });

    // The other computer still at revision 0: its events go in, its snapshot does not.
    const ev = await events(1);
    const stale = await a2.ok('append', { generation: gen, events: ev, snapshot: { id: crypto.randomUUID(), rev: 0, cipher: await seal('pet two') } });
    expect(stale.conflict).toBe(true);
    expect(stale.snapshot).toBeUndefined();
    expect(stale.ids).toEqual([ev[0]!.id]);
    expect(((await a.ok('snapshot')).snapshot as { id: string }).id).toBe(s1.id);
    // At the current revision it goes in.
    const s3 = { id: crypto.randomUUID(), rev: 1, cipher: await seal('pet three') };
    expect((await a2.ok('append', { generation: gen, events: [], snapshot: s3 })).snapshot).toMatchObject({ id: s3.id, rev: 2 });
    // The partner's snapshot is its own.
    expect((await b.ok('snapshot')).snapshot).toBeNull();
    expect((await b.ok('append', { generation: gen, events: [], snapshot: { id: crypto.randomUUID(), rev: 0, cipher: await seal('b pet') } })).snapshot).toMatchObject({ rev: 1 });
  });

  it('purges to a new generation and nudges the partner', async () => {
    const { a, b } = await makePair(w.relay.url, w.auth);
    const gen = await generation(a);
    await a.ok('append', { generation: gen, events: await events(5), snapshot: { id: crypto.randomUUID(), rev: 0, cipher: await seal('pet') } });
    const socket = await b.socket();
    expect((await a.call('purge')).body.error).toBe('recent_mfa_required');
    const { generation: fresh } = (await a.ok('purge', {}, { mfa: true })) as { generation: string };
    expect(fresh).not.toBe(gen);
    expect(await socket.next((f) => 'update' in f)).toEqual({ update: true });
    // An old cursor restarts under the new generation; old appends are refused.
    expect(await b.ok('history', { generation: gen, after: 5 })).toEqual({ generation: fresh, events: [], after: 0, more: false });
    expect((await b.call('append', { generation: gen, events: await events(1) })).body.error).toBe('archive_changed');
    expect(await a.ok('snapshot')).toEqual({ generation: fresh, snapshot: null });
    const next = await events(1);
    await b.ok('append', { generation: fresh, events: next });
    expect(((await a.ok('history', { generation: fresh, after: 0 })) as History).events.map((e) => e.seq)).toEqual([1]);
    socket.close();
  });
});
