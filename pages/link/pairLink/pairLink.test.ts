// Two pet windows of a legacy pair, each with its own storage and link,
// through the relay's rooms in workerd, filing what arrives.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startRelay, type Relay } from '../../../relay/test/harness';
import { MemoryStorage } from '../../../tests/support';
import { toBase64Url } from '../../shared';
import { fileMessage, readInbox, readPending, receiveOnce } from '../filing';
import { connectOnce, nodeKeeper, timers, until } from '../testing/legacyRooms';
import { NO_VISIT, acceptArrived, acceptVisit, askVisit, requestArrived, type VisitState } from '../visits';
import { readOutbox } from './outbox';
import { PairLink } from './pairLink';

let relay: Relay;
beforeAll(async () => {
  relay = await startRelay({ supabaseUrl: 'http://127.0.0.1:9', origins: 'nibbo://app' });
});
afterAll(() => relay?.stop());

/** A pet window on `store`: its link opened for the stored pair. */
function petWindow(store: MemoryStorage, visits?: { state: VisitState; heard: number }) {
  const status: [string, boolean][] = [];
  const ctx = {
    store,
    clock: { now: () => Date.now() },
    // The visit rules as the partner controller runs them.
    visitInvite: (m: Record<string, unknown>) => {
      if (!visits) return;
      const now = Date.now();
      visits.heard++;
      visits.state = (m.phase === 'request' ? requestArrived(visits.state, m, now, true) : acceptArrived(visits.state, m, now)).state;
    },
  };
  const receive = receiveOnce(store, (m, id, old, o) => fileMessage(ctx, m, old, id, o));
  const link = new PairLink({
    store,
    clock: ctx.clock,
    timers,
    secrets: null,
    autoConnect: true,
    onMessage: (m, id, old, o) => receive(m, id, old, o),
    onStatus: (s, p) => status.push([s, p]),
    startCloud: () => {
      throw new Error('no cloud pair here');
    },
    queueCloud: () => false,
    keeper: nodeKeeper,
    connectOnce,
  });
  link.setPair(JSON.parse(store.getItem('nibbo.pair')!));
  return { link, status, close: () => link.setPair(null) };
}

function pairOf() {
  const secret = toBase64Url(crypto.getRandomValues(new Uint8Array(32)));
  const a = new MemoryStorage({ 'nibbo.pair': JSON.stringify({ url: relay.url, role: 'a', secret }) });
  const b = new MemoryStorage({ 'nibbo.pair': JSON.stringify({ url: relay.url, role: 'b', secret }) });
  return { a, b };
}

describe('two pet windows of a legacy pair', () => {
  it('a hug sent while the partner\'s window is closed plays once when it opens, and still once after reloads', async () => {
    const { a, b } = pairOf();
    const wa = petWindow(a);
    await until(() => wa.link.state === 'on', 'A connected');
    expect(wa.link.send({ k: 'nudge', n: 'hug' })).toBeTruthy();
    await until(() => readOutbox(a).length === 0, 'the hug stored by the relay');
    for (let reload = 0; reload < 3; reload++) {
      const wb = petWindow(b);
      await until(() => wb.link.state === 'on' && wb.link.peer, 'B connected with A online');
      // A marker from A after each opening: anything held arrives before it.
      expect(wa.link.send({ k: 'gift', g: 'cake' })).toBeTruthy();
      await until(() => readPending(b).filter((m) => m.scene === 'r_gift').length === 1, 'the marker');
      expect(readPending(b).filter((m) => m.scene === 'r_hug')).toHaveLength(1);
      wb.close();
    }
    wa.close();
  });

  it('a note, a shared task and a reminder arrive once; the reminder\'s acknowledgement comes back with its text', async () => {
    const { a, b } = pairOf();
    const rem = { id: 'remA1', text: 'Stretch your legs', at: Date.now() + 3600_000, from: '', every: '', reask: 0, tries: 0, ch: 1, asked: 0, done: false };
    a.setItem('nibbo.remOut', JSON.stringify([rem]));
    const wa = petWindow(a);
    await until(() => wa.link.state === 'on', 'A connected');
    expect(wa.link.send({ k: 'note', t: 'See you soon' })).toBeTruthy();
    expect(wa.link.send({ k: 'task', id: 'task1', t: 'Book the train', done: false, ch: 1, assignee: 'both', author: 'a' })).toBeTruthy();
    expect(wa.link.send({ k: 'rem', id: rem.id, t: rem.text, at: rem.at, ch: 1 })).toBeTruthy();
    await until(() => readOutbox(a).length === 0, 'all stored');
    wa.close();

    for (let reload = 0; reload < 2; reload++) {
      const wb = petWindow(b);
      await until(() => readInbox(b).length === 1 && b.getItem('nibbo.rem') !== null && b.getItem('nibbo.tasks') !== null, 'everything filed');
      await until(() => wb.link.state === 'on', 'B connected');
      wb.close();
    }
    expect(readInbox(b).map((n) => n.t)).toEqual(['See you soon']);
    expect(JSON.parse(b.getItem('nibbo.tasks')!)).toEqual([expect.objectContaining({ id: 'task1', t: 'Book the train', by: 'partner' })]);
    expect(JSON.parse(b.getItem('nibbo.rem')!)).toEqual([expect.objectContaining({ id: 'remA1', text: 'Stretch your legs', from: 'partner' })]);

    // B finishes the partner's reminder; A hears of it once.
    const wb = petWindow(b);
    await until(() => wb.link.state === 'on', 'B connected');
    expect(wb.link.send({ k: 'ack', ref: 'remA1', what: 'done', about: 'rem' })).toBeTruthy();
    await until(() => readOutbox(b).length === 0, 'the acknowledgement stored');
    wb.close();
    for (let reload = 0; reload < 2; reload++) {
      const w = petWindow(a);
      await until(() => readPending(a).some((m) => m.scene === 'ack'), 'the acknowledgement filed');
      await until(() => w.link.state === 'on', 'A connected');
      w.close();
    }
    expect(readPending(a)).toEqual([expect.objectContaining({ scene: 'ack', arg: { what: 'done', text: 'Stretch your legs' } })]);
    expect(JSON.parse(a.getItem('nibbo.remOut')!)[0]).toMatchObject({ done: true, status: 'done' });
  });

  it('a live heartbeat needs the room open; a message that is not sendable is refused and leaves nothing', async () => {
    const { a } = pairOf();
    const wa = petWindow(a);
    expect(wa.link.send({ k: 'beat', on: true }, false)).toBe(false);
    await until(() => wa.link.state === 'on', 'A connected');
    expect(wa.link.send({ k: 'beat', on: true }, false)).toBe(true);
    const writes = a.writes;
    expect(wa.link.send({ k: 'gift', g: 'bomb' })).toBe(false);
    expect(wa.link.send({ k: 'weather', w: 'rain' })).toBe(false);
    expect(a.writes).toBe(writes);
    wa.close();
  });

  it('two crossing visit requests resolve to one visit', async () => {
    const { a, b } = pairOf();
    const va = { state: NO_VISIT, heard: 0 };
    const vb = { state: NO_VISIT, heard: 0 };
    const wa = petWindow(a, va);
    const wb = petWindow(b, vb);
    await until(() => wa.link.peer && wb.link.peer, 'both online');
    const now = Date.now();
    const askA = askVisit(va.state, now, true, { name: 'Pip' }, '1111111111111111')!;
    const askB = askVisit(vb.state, now, true, { name: 'Bo' }, 'eeeeeeeeeeeeeeee')!;
    va.state = askA.state;
    vb.state = askB.state;
    expect(wa.link.send(askA.send!, false)).toBe(true);
    expect(wb.link.send(askB.send!, false)).toBe(true);
    await until(() => va.heard === 1 && vb.heard === 1, 'each request heard');
    expect(vb.state.invitation?.ref).toBe('1111111111111111');
    expect(va.state.invitation).toBeNull();
    expect(va.state.asked?.ref).toBe('1111111111111111');
    // Only B holds an invitation; accepting it sends A's pet over.
    expect(acceptVisit(va.state, Date.now(), true)).toBeNull();
    const accept = acceptVisit(vb.state, Date.now(), true)!;
    vb.state = accept.state;
    expect(wb.link.send(accept.send!, false)).toBe(true);
    await until(() => va.state.away !== null, 'A visiting');
    expect(va.state.away?.ref).toBe('1111111111111111');
    expect(vb.state.hosting?.ref).toBe('1111111111111111');
    wa.close();
    wb.close();
  });
});
