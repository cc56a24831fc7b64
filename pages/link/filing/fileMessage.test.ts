import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support';
import { cleanMessage, type Message } from '../kinds';
import { fileMessage, type FilingContext } from './fileMessage';
import { receiveOnce } from './receiveOnce';
import { readInbox, readPartner, readPending } from './records';

const NOW = Date.UTC(2026, 5, 1, 12);
const DAY = 86_400_000;
const A = '0123456789abcdef';
const B = 'fedcba9876543210';

function world(initial: Record<string, string> = {}) {
  const store = new MemoryStorage(initial);
  const counts: string[] = [];
  const bumps: string[] = [];
  const ctx: FilingContext = { store, clock: { now: () => NOW }, count: (k) => counts.push(k), bump: (c) => bumps.push(c) };
  /** Cleans as the link does at `at` (the event's time), with `sent` and `atOrigin`. */
  const file = (m: Message, o: { old?: boolean; id?: string; archive?: boolean; at?: number } = {}) => {
    const at = o.at ?? NOW;
    const cleaned = cleanMessage(m, at);
    if (!cleaned) throw new Error('did not clean');
    fileMessage(ctx, { ...cleaned, sent: at, atOrigin: at }, o.old ?? false, o.id, { savedInHistory: o.archive ?? false });
  };
  return { store, ctx, counts, bumps, file };
}

describe('filing received messages', () => {
  it('a note goes to the inbox with its id and the time filed', () => {
    const w = world();
    w.file({ k: 'note', t: 'hello', tone: 'soft', u: true }, { id: A });
    expect(readInbox(w.store)).toEqual([{ t: 'hello', tone: 'soft', id: A, at: NOW }]);
    expect(w.bumps).toEqual(['notes']);
    expect(readPartner(w.store).lastWord).toBe(NOW);
  });

  it('a legacy note is filed under its delivery id', () => {
    const w = world();
    fileMessage(w.ctx, { k: 'note', t: 'hi', sent: NOW, atOrigin: NOW, deliveryId: A }, false);
    fileMessage(w.ctx, { k: 'note', t: 'hi', sent: NOW, atOrigin: NOW, deliveryId: A }, false);
    expect(readInbox(w.store)).toEqual([{ t: 'hi', id: A, at: NOW }]);
  });

  it('a note whose id is in the inbox is not filed again', () => {
    const w = world();
    w.file({ k: 'note', t: 'hello' }, { id: A });
    const writes = w.store.writes;
    w.file({ k: 'note', t: 'hello' }, { id: A });
    expect(readInbox(w.store)).toHaveLength(1);
    expect(w.store.writes).toBe(writes);
  });

  it('a 31st live note fails with the inbox full; from the archive it is skipped', () => {
    const inbox = Array.from({ length: 30 }, (_, i) => ({ t: `n${i}`, at: i }));
    const w = world({ 'nibbo.inbox': JSON.stringify(inbox) });
    expect(() => w.file({ k: 'note', t: 'one more' }, { id: A })).toThrow('Pair inbox is full.');
    expect(() => w.file({ k: 'note', t: 'one more' }, { id: A, archive: true })).not.toThrow();
    expect(readInbox(w.store)).toHaveLength(30);
  });

  it('an inbox that cannot be written fails as unavailable', () => {
    const w = world();
    w.store.quota = 10;
    expect(() => w.file({ k: 'note', t: 'hello' }, { id: A })).toThrow('Pair inbox is unavailable.');
  });

  it('one hug plays by itself; a second identical one while it waits makes it wait for the owner', () => {
    const w = world();
    w.file({ k: 'nudge', n: 'hug' });
    expect(readPending(w.store)).toEqual([{ scene: 'r_hug', at: NOW }]);
    w.file({ k: 'nudge', n: 'hug' });
    expect(readPending(w.store)).toEqual([{ scene: 'r_hug', at: NOW, manual: true }]);
    expect(w.counts).toEqual(['hug', 'hug']);
    expect(w.bumps).toEqual(['hugs', 'hugs']);
  });

  it('two different gestures both wait for the owner; a sorry keeps its ref and is not counted', () => {
    const w = world();
    w.file({ k: 'nudge', n: 'kiss' });
    w.file({ k: 'nudge', n: 'sorry', ref: A });
    expect(readPending(w.store)).toEqual([
      { scene: 'r_kiss', at: NOW, manual: true },
      { scene: 'r_sorry', arg: A, at: NOW, manual: true },
    ]);
    expect(w.counts).toEqual(['kiss']);
  });

  it('a gift 20 days old is counted but adds no moment', () => {
    const w = world();
    w.file({ k: 'gift', g: 'cake' }, { old: true, at: NOW - 20 * DAY });
    expect(w.counts).toEqual(['gift']);
    expect(readPending(w.store)).toEqual([]);
    expect(readPartner(w.store).lastWord).toBeNull();
  });

  it('a good night and a gift wait as moments', () => {
    const w = world();
    w.file({ k: 'night' });
    w.file({ k: 'gift', g: 'flower' });
    expect(readPending(w.store).map((m) => [m.scene, m.arg])).toEqual([['goodnight', 'them'], ['r_gift', 'flower']]);
  });

  it('a mood shows on the chest; an older one and a forgiven anger are ignored', () => {
    const w = world();
    w.file({ k: 'mood', m: 'angry', ref: A, t: 'grr' }, { at: NOW - 1000 });
    expect(readPartner(w.store).mood).toEqual({ m: 'angry', t: 'grr', ref: A, at: NOW - 1000 });
    expect(readPending(w.store)).toEqual([{ scene: 'chest', arg: 'angry', at: NOW }]);
    w.file({ k: 'mood', m: 'happy' }, { at: NOW - 2000 });
    expect(readPartner(w.store).mood?.m).toBe('angry');
    w.store.setItem('nibbo.partner', JSON.stringify({ ...readPartner(w.store), mood: null, forgivenMood: B }));
    w.file({ k: 'mood', m: 'angry', ref: B }, { at: NOW });
    expect(readPartner(w.store).mood).toBeNull();
    w.file({ k: 'mood', m: 'clear' }, { at: NOW });
    expect(readPending(w.store)).toEqual([]);
  });

  it('a reminder is merged unless the stored copy is newer', () => {
    const mine = { id: 'r1', text: 'Mine', at: NOW + DAY, from: 'partner', every: '', reask: 0, tries: 0, ch: 5, asked: 2, done: false };
    const w = world({ 'nibbo.rem': JSON.stringify([mine]) });
    w.file({ k: 'rem', id: 'r1', t: 'Older', at: NOW + DAY, ch: 4 });
    expect(JSON.parse(w.store.getItem('nibbo.rem')!)[0].text).toBe('Mine');
    w.file({ k: 'rem', id: 'r1', t: 'Newer', at: NOW + DAY, ch: 6 });
    expect(JSON.parse(w.store.getItem('nibbo.rem')!)).toEqual([{ ...mine, text: 'Newer', ch: 6, asked: 0 }]);
    w.file({ k: 'rem', id: 'r1', t: 'x', at: NOW + DAY, ch: 7, del: true });
    expect(JSON.parse(w.store.getItem('nibbo.rem')!)).toEqual([]);
  });

  it('a shared task done by the partner is counted once', () => {
    const task = { id: 't1', t: 'Milk', done: false, ch: 1, by: '', del: false, assignee: 'both', author: 'a', repeat: '', resetAt: 0 };
    const w = world({ 'nibbo.tasks': JSON.stringify([task]) });
    w.file({ k: 'task', ...task, done: true, ch: 2, author: 'b' });
    w.file({ k: 'task', ...task, done: true, ch: 2, author: 'b' });
    expect(w.counts).toEqual(['task']);
    expect(JSON.parse(w.store.getItem('nibbo.tasks')!)[0]).toMatchObject({ done: true, by: 'partner', ch: 2 });
  });

  it('a done acknowledgement of a reminder marks it done and waits as a moment with its text', () => {
    const sent = { id: 'r9', text: 'Drink water', at: NOW, from: '', every: '', reask: 0, tries: 0, ch: 1, asked: 0, done: false };
    const w = world({ 'nibbo.remOut': JSON.stringify([sent]) });
    w.file({ k: 'ack', ref: 'r9', what: 'done', about: 'rem' });
    expect(JSON.parse(w.store.getItem('nibbo.remOut')!)[0]).toMatchObject({ done: true, status: 'done', statusAt: NOW });
    expect(readPending(w.store)).toEqual([{ scene: 'ack', arg: { what: 'done', text: 'Drink water' }, at: NOW }]);
    expect(w.counts).toEqual(['reminder']);
  });

  it('forgiveness of this side\'s anger clears it', () => {
    const w = world({ 'nibbo.partner': JSON.stringify({ ourAnger: A, ourMood: { m: 'angry', at: NOW } }) });
    w.file({ k: 'ack', ref: A, what: 'forgiven', about: 'gesture' });
    expect(readPartner(w.store)).toMatchObject({ ourAnger: null, ourMood: null });
  });

  it('focus, weather, look and visit are not filed; a visit request goes to the visit rules', () => {
    const w = world();
    const invites: Message[] = [];
    w.ctx.visitInvite = (m) => invites.push(m);
    for (const m of [{ k: 'focus', on: true }, { k: 'weather', w: 'rain' }, { k: 'visit', on: true }]) w.file(m);
    w.file({ k: 'visitInvite', phase: 'end', ref: A });
    expect(w.store.writes).toBe(0);
    expect(invites).toHaveLength(1);
  });
});

describe('receiving once', () => {
  it('a cloud message is filed once, through reloads of the window', async () => {
    const w = world();
    const hug = { ...cleanMessage({ k: 'nudge', n: 'hug' }, NOW)!, sent: NOW, atOrigin: NOW };
    for (let reload = 0; reload < 3; reload++) {
      const receive = receiveOnce(w.store, (m, id, old, o) => fileMessage(w.ctx, m, old, id, o));
      await receive(hug, 'c1d2e3f4-0000-4000-8000-000000000001', false, { savedInHistory: true });
    }
    expect(readPending(w.store)).toEqual([{ scene: 'r_hug', at: NOW }]);
    expect(JSON.parse(w.store.getItem('nibbo.cloud.delivered')!)).toEqual(['c1d2e3f4-0000-4000-8000-000000000001']);
  });

  it('a filing that fails leaves the id unnoted, so the message comes again', async () => {
    const w = world({ 'nibbo.inbox': JSON.stringify(Array.from({ length: 30 }, (_, i) => ({ t: `n${i}`, at: i }))) });
    const receive = receiveOnce(w.store, (m, id, old, o) => fileMessage(w.ctx, m, old, id, o));
    const note = { ...cleanMessage({ k: 'note', t: 'hi' }, NOW)!, sent: NOW, atOrigin: NOW };
    await expect(receive(note, 'c1d2e3f4-0000-4000-8000-000000000002', false, {})).rejects.toThrow('Pair inbox is full.');
    expect(w.store.getItem('nibbo.cloud.delivered')).toBeNull();
  });
});
