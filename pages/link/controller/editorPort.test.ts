// The editor's port: it reads what the pet window keeps and queues what it
// sends for the pet window, a cloud pair's messages for the archive with the
// change signal, a legacy pair's in the outbox; paused, it queues nothing.
import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support';
import { readOutbox } from '../pairLink';
import { createEditorPort } from './editorPort';

const NOW = Date.UTC(2026, 5, 1, 12);
const RELAY = 'https://relay.example';
const ACCOUNT = '0b0b0b0b-0000-4000-8000-000000000001';
const PAIR = 'c0ffee00-0000-4000-8000-000000000001';
const NO_JAR = { jarCount() {}, jarCounts: () => null, takeMilestone: () => null };

function editor(initial: Record<string, string>) {
  const store = new MemoryStorage(initial);
  const port = createEditorPort({ store, now: () => NOW, jar: NO_JAR, identity: () => ({ relay: RELAY, account: ACCOUNT }), inDesktop: false });
  return { store, port };
}

const legacy = { 'nibbo.pair': JSON.stringify({ url: 'https://relay.example', role: 'b', secret: 'A'.repeat(43) }) };
const cloud = (connected: boolean) => ({ 'nibbo.cloud.profile': JSON.stringify({ relay: RELAY, pair: PAIR, account: ACCOUNT, role: 'a', connected }) });

describe('the editor\'s partner port', () => {
  it('queues a legacy pair\'s messages in the outbox for the pet window', () => {
    const { store, port } = editor({ ...legacy, 'nibbo.link': '{"state":"on","peer":true}' });
    expect([port.paired(), port.role(), port.status()]).toEqual([true, 'b', { state: 'on', peer: true }]);
    expect(port.gesture('hug')).toBe(true);
    expect(port.note('  see you  ', { urgent: true })).toBe(true);
    expect(readOutbox(store).map((e) => [e.msg.k, e.msg.n ?? e.msg.t, e.q])).toEqual([['nudge', 'hug', true], ['note', 'see you', true]]);
    // A heartbeat or a visit needs the pet window's live link.
    expect([port.beat(true), port.visit(), port.acceptVisit()]).toEqual([false, false, false]);
  });

  it('queues a cloud pair\'s durable messages for the archive and signals the pet window', () => {
    const { store, port } = editor(cloud(true));
    expect(port.mood('angry')).toBe(true);
    const queued = Object.keys(store.snapshot()).filter((k) => k.startsWith('nibbo.cloud.out.'));
    expect(queued).toHaveLength(1);
    expect(JSON.parse(store.getItem(queued[0]!)!)).toMatchObject({ account: ACCOUNT, pair: PAIR, message: { k: 'mood', m: 'angry' } });
    expect(store.getItem('nibbo.cloud.changed')).not.toBeNull();
    expect(port.waiting().ourAnger).toBe(true);
  });

  it('queues nothing while paused, for a cloud pair still waiting for the partner, or without a pair', () => {
    for (const initial of [{ ...legacy, 'nibbo.pair.paused': 'true' }, cloud(false), {}]) {
      const { store, port } = editor(initial);
      const before = store.snapshot();
      expect([port.gesture('hug'), port.gift('cake'), port.night(), port.send({ k: 'night' })]).toEqual([false, false, false, false]);
      expect(store.snapshot()).toEqual(before);
    }
  });
});
