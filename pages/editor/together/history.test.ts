import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support/memoryStorage';
import { historyLabel, latestSendNews, localHistory, type HistoryEntry } from './history';

describe('history lines', () => {
  it.each([
    [{ k: 'note', t: 'hi there' }, 'hi there'],
    [{ k: 'note', t: 'secret', tone: 'soft' }, 'Sealed note'],
    [{ k: 'nudge', n: 'hug' }, 'hug'],
    [{ k: 'gift', g: 'cake' }, 'Sent 🍰 cake'],
    [{ k: 'mood', m: 'clear' }, 'Cleared mood'],
    [{ k: 'mood', m: 'missing' }, 'Felt missing you'],
    [{ k: 'night' }, 'Said good night'],
    [{ k: 'visit', on: true }, 'Sent a visit'],
    [{ k: 'visit', on: false, s: 'a shell' }, 'Finished a visit · a shell'],
    [{ k: 'visit', on: false }, 'Ended a visit'],
    [{ k: 'rem', t: 'Water', del: true }, 'Removed reminder · Water'],
    [{ k: 'task', t: 'Milk', done: true }, 'Finished · Milk'],
    [{ k: 'ack', about: 'rem', what: 'done' }, 'Marked rem done'],
    [{ k: 'beat', on: true }, 'Shared a moment'],
    [{ k: 'gift', g: 'diamond' }, 'Shared a moment'],
  ])('%o → %s', (m, line) => expect(historyLabel(m)).toBe(line));
});

describe('the history kept on this desk', () => {
  const outbox = (ids: string[]) => JSON.stringify(ids.map((id) => ({ id, msg: { k: 'note', t: `note ${id}`, a: 100 + id.charCodeAt(0) }, q: true })));

  it('follows each own note from queued to sent, or to unconfirmed when it vanished unsent', () => {
    const store = new MemoryStorage({
      'nibbo.outbox': outbox(['a', 'b', 'c']),
      'nibbo.inbox': JSON.stringify([{ t: 'from them', at: 250 }, { t: 'broken' }, 'junk']),
    });
    const seen = new Map<string, HistoryEntry>();
    const states = () => localHistory(store, seen).map((e) => [e.label, e.mine ? e.state : 'theirs']);
    expect(states()).toEqual([['note a', 'Queued'], ['note b', 'Queued'], ['note c', 'Queued'], ['from them', 'theirs']]);
    store.setItem('nibbo.outbox', outbox(['c']));
    store.setItem('nibbo.outbox.sent', JSON.stringify(['a']));
    expect(states()).toEqual([['note a', 'Sent'], ['note b', 'Unconfirmed'], ['note c', 'Queued'], ['from them', 'theirs']]);
  });

  it('shows a note queued for the cloud pair while it waits, and drops it once it left the queue', () => {
    const account = '11111111-1111-4111-8111-111111111111';
    const pair = '22222222-2222-4222-8222-222222222222';
    const key = 'nibbo.cloud.out.33333333-3333-4333-8333-333333333333';
    const store = new MemoryStorage({
      'nibbo.cloud.profile': JSON.stringify({ relay: 'https://relay.test', account, pair, role: 'a' }),
      [key]: JSON.stringify({ account, pair, at: 500, message: { k: 'note', t: 'via the cloud' } }),
      'nibbo.cloud.out.44444444-4444-4444-8444-444444444444': JSON.stringify({ account, pair: account, at: 600, message: { k: 'note', t: 'another pair' } }),
    });
    const seen = new Map<string, HistoryEntry>();
    expect(localHistory(store, seen).map((e) => [e.label, e.state])).toEqual([['via the cloud', 'Queued']]);
    store.removeItem(key);
    expect(localHistory(store, seen)).toEqual([]);
  });

  it('keeps only the partner’s last 30 notes, and a stored list of the wrong shape reads as empty', () => {
    const inbox = Array.from({ length: 35 }, (_, i) => ({ t: `n${i}`, at: i }));
    expect(localHistory(new MemoryStorage({ 'nibbo.inbox': JSON.stringify(inbox) }), new Map()).map((e) => e.label)[0]).toBe('n5');
    expect(localHistory(new MemoryStorage({ 'nibbo.inbox': '{"t":1}', 'nibbo.outbox': 'nope' }), new Map())).toEqual([]);
  });

  it('tells of the latest send only when it changed', () => {
    expect([latestSendNews('Queued', 'Sent'), latestSendNews('Queued', 'Unconfirmed'), latestSendNews('Sent', 'Sent'), latestSendNews(undefined, 'Sent')]).toEqual([
      'Sent to the relay.', 'The relay did not confirm this send.', null, null,
    ]);
  });
});
