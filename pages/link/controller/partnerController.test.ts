// The partner controller on a fake link and a fake desk stage: what arrives
// is filed and played once when the stage lets it, what the owner sends goes
// through the link with its scene, and two controllers wired to each other
// run a visit.
import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support';
import { cleanMessage, type Message } from '../kinds';
import { readInbox, readPartner, readPending, receiveOnce } from '../filing';
import type { JarCountOptions, PartnerJar } from '../port';
import { fakeStage, type FakeStage } from '../testing/fakeStage';
import { VISIT_MS } from '../visits';
import { BEAT_HOLD_MS, createPartnerController, type ControllerLink } from './partnerController';

const NOW = Date.UTC(2026, 5, 1, 12);
const HOUR = 3600_000;

interface FakeLink extends ControllerLink {
  sent: [Message, boolean][];
  accepts: boolean;
  state: 'off' | 'connecting' | 'on';
  peer: boolean;
  paired: boolean;
}

function fakeLink(): FakeLink {
  const l: FakeLink = {
    sent: [],
    accepts: true,
    state: 'on',
    peer: true,
    paired: true,
    pair: () => (l.paired ? { cloud: true, room: 'c0ffee00-0000-4000-8000-000000000001', role: 'a', connected: true } : null),
    send(m, durable = true) {
      if (!l.accepts) return false;
      l.sent.push([m, durable]);
      return true;
    },
    reconnect() {},
  };
  return l;
}

function side(initial: Record<string, string> = {}) {
  const store = new MemoryStorage(initial);
  const stage = fakeStage();
  const link = fakeLink();
  const clock = { t: NOW };
  const counted: [string, JarCountOptions | undefined][] = [];
  const bumps: string[] = [];
  const jar: PartnerJar = { jarCount: (k, o) => void counted.push([k, o]), jarCounts: () => null, takeMilestone: () => null };
  const c = createPartnerController({ store, now: () => clock.t, stage: () => stage, link, jar, paused: () => false, bump: (x) => bumps.push(x) });
  /** Receives as the link hands it: cleaned at its time, `sent` and `atOrigin` set. */
  const arrive = (m: Record<string, unknown>, o: { id?: string; sent?: number } = {}) => {
    const sent = o.sent ?? clock.t;
    c.receive({ ...cleanMessage(m, sent)!, sent, atOrigin: sent }, false, o.id, { savedInHistory: !!o.id });
  };
  /** Frames of `seconds`, each 0.2 s, the clock moving with them. */
  const run = (seconds: number) => {
    for (let i = 0; i < seconds * 5; i++) {
      clock.t += 200;
      c.tick(0.2);
    }
  };
  return { store, stage, link, clock, counted, bumps, c, arrive, run };
}

const plays = (s: FakeStage) => s.plays().map(([scene, arg]) => (arg === undefined ? scene : `${scene} ${JSON.stringify(arg)}`));

describe('what arrives plays on the desk', () => {
  it('a single hug plays once when the pet may play a gesture, and leaves the pending moments', () => {
    const w = side();
    w.stage.gates.gesture = false;
    w.arrive({ k: 'nudge', n: 'hug' }, { id: 'c0ffee00-0000-4000-8000-0000000000aa' });
    expect(w.stage.calls).toEqual([{ what: 'delivered' }]);
    w.run(3);
    expect(plays(w.stage)).toEqual([]);
    w.stage.gates.gesture = true;
    w.run(5);
    expect(plays(w.stage)).toEqual(['r_hug']);
    expect(readPending(w.store)).toEqual([]);
    expect(w.bumps).toEqual(['hugs']);
    expect(w.counted).toEqual([['hug', { source: 'together', at: NOW, id: 'c0ffee00-0000-4000-8000-0000000000aa' }]]);
  });

  it('a moment the stage would not start stays waiting and plays later', () => {
    const w = side();
    w.stage.starts = false;
    w.arrive({ k: 'gift', g: 'cake' });
    w.run(3);
    expect(readPending(w.store)).toHaveLength(1);
    w.stage.starts = true;
    w.run(2);
    expect(plays(w.stage)).toEqual(['r_gift "cake"']);
    expect(readPending(w.store)).toEqual([]);
  });

  it('several gestures wait for the owner behind one waiting bubble, and play one by one when asked', () => {
    const w = side();
    w.arrive({ k: 'nudge', n: 'kiss' });
    w.arrive({ k: 'night' });
    w.run(4);
    expect(plays(w.stage)).toEqual([]);
    expect(w.stage.calls.filter((c) => c.what === 'waiting')).toEqual([{ what: 'waiting', arg: 2 }]);
    expect(w.c.waiting().gestures).toBe(2);
    expect(w.c.playWaiting()).toBe(true);
    expect(w.c.playWaiting()).toBe(true);
    expect(w.c.playWaiting()).toBe(false);
    expect(plays(w.stage)).toEqual(['r_kiss', 'goodnight "them"']);
    expect(w.c.hasWaiting()).toBe(false);
  });

  it('moments play a second apart, an acknowledgement as a reaction with its text', () => {
    const w = side({ 'nibbo.remOut': JSON.stringify([{ id: 'r9', text: 'Drink water', at: NOW, from: '', every: '', reask: 0, tries: 0, ch: 1, asked: 0, done: false }]) });
    w.arrive({ k: 'ack', ref: 'r9', what: 'done', about: 'rem' });
    w.arrive({ k: 'gift', g: 'flower' });
    w.run(0.2);
    expect(w.stage.reactions()).toEqual([{ kind: 'ack', what: 'done', text: 'Drink water' }]);
    expect(plays(w.stage)).toEqual([]);
    w.run(1);
    expect(plays(w.stage)).toEqual(['r_gift "flower"']);
  });

  it('a mood shows on the chest and plays once; it is taken off after four hours, ending the grump', () => {
    const w = side();
    w.arrive({ k: 'mood', m: 'angry', ref: '0123456789abcdef' });
    expect(w.stage.calls.filter((c) => c.what === 'chest')).toEqual([{ what: 'chest', arg: 'angry' }]);
    expect(w.c.isCurrentAnger('0123456789abcdef')).toBe(true);
    w.run(1);
    expect(plays(w.stage)).toEqual(['chest "angry"']);
    w.clock.t += 4 * HOUR;
    w.c.tick(0.2);
    expect(w.stage.calls.slice(-2)).toEqual([{ what: 'endGrump' }, { what: 'chest', arg: null }]);
    expect(readPartner(w.store).mood).toBeNull();
    expect(w.c.isCurrentAnger('0123456789abcdef')).toBe(false);
  });

  it('a heartbeat plays while the partner is online and ends 9 s after its last beat; it is ignored in do-not-disturb', () => {
    const w = side();
    w.arrive({ k: 'beat', on: true });
    w.run(BEAT_HOLD_MS / 1000 - 1);
    w.arrive({ k: 'beat', on: true });
    w.run(BEAT_HOLD_MS / 1000 - 1);
    expect(w.stage.calls.filter((c) => c.what === 'heartbeat')).toEqual([{ what: 'heartbeat', arg: true }, { what: 'heartbeat', arg: true }]);
    w.run(1.2);
    expect(w.stage.calls.filter((c) => c.what === 'heartbeat').at(-1)).toEqual({ what: 'heartbeat', arg: false });
    w.stage.gates.dnd = true;
    w.arrive({ k: 'beat', on: true });
    expect(w.stage.calls.filter((c) => c.what === 'heartbeat')).toHaveLength(3);
  });
});

describe('the cloud receive wrapper', () => {
  it('files a copy that arrives while the first is still being filed once', async () => {
    const store = new MemoryStorage();
    const filed: string[] = [];
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const receive = receiveOnce(store, async (m) => {
      filed.push(String(m.n));
      await held;
    });
    const hug: Message = { k: 'nudge', n: 'hug' };
    const first = receive(hug, 'c0ffee00-0000-4000-8000-0000000000bb', false, {});
    const copy = receive(hug, 'c0ffee00-0000-4000-8000-0000000000bb', false, {});
    release();
    await Promise.all([first, copy]);
    await receive(hug, 'c0ffee00-0000-4000-8000-0000000000bb', false, {});
    expect(filed).toEqual(['hug']);
    expect(JSON.parse(store.getItem('nibbo.cloud.delivered')!)).toEqual(['c0ffee00-0000-4000-8000-0000000000bb']);
  });
});

describe('sending', () => {
  it('a gesture goes through the link with the sent scene, counted and bumped; "thinking of you" shows a heart', () => {
    const w = side();
    expect(w.c.gesture('kiss')).toBe(true);
    expect(w.c.gesture('thinking')).toBe(true);
    expect(w.link.sent).toEqual([[{ k: 'nudge', n: 'kiss' }, true], [{ k: 'nudge', n: 'thinking' }, true]]);
    expect(plays(w.stage)).toEqual(['s_kiss']);
    expect(w.stage.reactions()).toEqual([{ kind: 'thinking' }]);
    expect(w.counted).toEqual([['kiss', { source: 'together', first: 'kissSent' }], ['thinking', { source: 'together' }]]);
    expect(w.bumps).toEqual(['sent', 'sent']);
  });

  it('a refused send plays nothing and counts nothing', () => {
    const w = side();
    w.link.accepts = false;
    const sends = [w.c.gesture('hug'), w.c.gift('cake'), w.c.mood('happy'), w.c.note('hi'), w.c.forgive()];
    expect(sends).toEqual([false, false, false, false, false]);
    expect([w.stage.calls, w.counted, w.bumps, w.store.getItem('nibbo.partner')]).toEqual([[], [], [], null]);
  });

  it('an anger is remembered, and a "sorry" names it until the mood is cleared', () => {
    const w = side();
    expect(w.c.mood('angry')).toBe(true);
    const ref = readPartner(w.store).ourAnger;
    expect(w.link.sent[0]![0]).toEqual({ k: 'mood', m: 'angry', ref });
    expect(w.c.waiting().ourAnger).toBe(true);
    w.c.gesture('sorry');
    expect(w.link.sent[1]![0]).toEqual({ k: 'nudge', n: 'sorry', ref });
    w.c.mood('clear');
    w.c.gesture('sorry');
    expect(w.link.sent[3]![0]).toEqual({ k: 'nudge', n: 'sorry' });
    expect(w.stage.reactions().filter((r) => r.kind === 'moodSent')).toHaveLength(2);
  });

  it('forgiving the partner\'s anger clears it and acknowledges it; a heartbeat needs the partner online', () => {
    const w = side();
    w.arrive({ k: 'mood', m: 'angry', ref: '0123456789abcdef' });
    expect(w.c.forgive('0123456789abcdef')).toBe(true);
    expect(w.link.sent.at(-1)).toEqual([{ k: 'ack', ref: '0123456789abcdef', what: 'forgiven', about: 'gesture' }, true]);
    expect(readPartner(w.store)).toMatchObject({ mood: null, forgivenMood: '0123456789abcdef' });
    expect(w.c.beat(true)).toBe(true);
    expect(w.link.sent.at(-1)).toEqual([{ k: 'beat', on: true }, false]);
    w.link.peer = false;
    expect([w.c.canBeat(), w.c.beat(true)]).toEqual([false, false]);
  });

  it('a good night plays its scene in every case; unpaired it counts as the owner\'s own', () => {
    const w = side();
    w.link.paired = false;
    expect(w.c.night()).toBe(false);
    expect(plays(w.stage)).toEqual(['goodnight "me"']);
    expect(w.counted).toEqual([['night', { source: 'personal' }]]);
    expect(w.link.sent).toEqual([]);
  });
});

describe('notes from the partner', () => {
  it('urgent first; one put aside is not offered by the pet but the menu still picks it up; read ones leave the inbox', () => {
    const w = side();
    w.arrive({ k: 'note', t: 'first' }, { id: 'c0ffee00-0000-4000-8000-000000000001' });
    w.arrive({ k: 'note', t: 'hush', tone: 'soft' }, { id: 'c0ffee00-0000-4000-8000-000000000002' });
    w.arrive({ k: 'note', t: 'now!', u: true }, { id: 'c0ffee00-0000-4000-8000-000000000003' });
    expect(w.c.notes().map((n) => n.t)).toEqual(['now!', 'first', 'hush']);
    expect(w.c.waiting()).toMatchObject({ messages: 2, whispers: 1 });
    w.c.putAside(w.c.notes()[0]!);
    expect(w.c.notes().map((n) => n.t)).toEqual(['first', 'hush']);
    expect(w.c.pickUpMessage()).toBe(true);
    expect(w.c.pickUpWhisper()).toBe(true);
    expect(w.stage.calls.filter((c) => c.what === 'offer')).toEqual([{ what: 'offer', arg: 'now!' }, { what: 'offer', arg: 'hush' }]);
    w.c.markRead(readInbox(w.store).find((n) => n.t === 'now!')!);
    expect(readInbox(w.store).map((n) => n.t)).toEqual(['first', 'hush']);
    expect(w.store.getItem('nibbo.whispersDeferred')).toBe('[]');
  });
});

describe('a visit between two controllers', () => {
  /** A and B, each sending live messages straight to the other. */
  function pair() {
    const a = side({ 'nibbo.cfg': JSON.stringify({ name: 'Pip' }) });
    const b = side({ 'nibbo.cfg': JSON.stringify({ name: 'Mo' }) });
    const wire = (from: ReturnType<typeof side>, to: ReturnType<typeof side>) => {
      from.link.send = (m, durable = true) => {
        from.link.sent.push([m, durable]);
        queueMicrotask(() => to.arrive(m as Record<string, unknown>));
        return true;
      };
    };
    wire(a, b);
    wire(b, a);
    return { a, b };
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it('two crossing requests resolve to one visit: the smaller ref keeps its request, the other side is invited', async () => {
    const { a, b } = pair();
    expect(a.c.visit()).toBe(true);
    expect(b.c.visit()).toBe(true);
    await settle();
    const refA = (a.link.sent[0]![0] as { ref: string }).ref;
    const refB = (b.link.sent[0]![0] as { ref: string }).ref;
    const [asker, host] = refA < refB ? [a, b] : [b, a];
    asker.run(0.2);
    host.run(0.2);
    expect(asker.c.waiting().visitPending).toBe(false);
    expect(host.c.waiting().visitPending).toBe(true);
    expect(host.stage.calls.filter((c) => c.what === 'visit')).toEqual([{ what: 'visit', arg: refA < refB ? refA : refB }]);
    expect(asker.c.acceptVisit()).toBe(false);
    expect(host.c.acceptVisit()).toBe(true);
    await settle();
    // The guest wears the asker's look.
    expect(host.stage.calls.filter((c) => c.what === 'arrive')).toEqual([{ what: 'arrive', arg: [asker === a ? 'Pip' : 'Mo', VISIT_MS] }]);
    expect(plays(host.stage)).toEqual(['host']);
    asker.run(0.2);
    expect(plays(asker.stage)).toEqual(['leave']);
    for (const s of [asker, host]) expect(s.counted).toEqual([['visit', { source: 'together', first: 'visit' }]]);
    // The visit's time runs out: the pet comes home with the souvenir the host gave.
    const souvenir = (host.link.sent.at(-1)![0] as { souvenir: string }).souvenir;
    asker.run(VISIT_MS / 1000);
    expect(asker.stage.calls.filter((c) => c.what === 'home')).toEqual([{ what: 'home', arg: souvenir }]);
  });

  it('calling the pet home sends the guest away on the other desk', async () => {
    const { a, b } = pair();
    a.c.visit();
    await settle();
    b.run(0.2);
    expect(b.c.acceptVisit()).toBe(true);
    await settle();
    a.run(0.2);
    a.c.callHome();
    await settle();
    expect(a.stage.calls.filter((c) => c.what === 'home')).toEqual([{ what: 'home', arg: null }]);
    expect(b.stage.guestHere).toBe(false);
    expect(b.stage.calls.at(-1)).toEqual({ what: 'guestLeave' });
  });

  it('without the partner online no request goes out and the pet says so', () => {
    const a = side();
    a.link.peer = false;
    expect(a.c.visit()).toBe(false);
    expect(a.link.sent).toEqual([]);
    expect(a.stage.reactions()).toEqual([{ kind: 'say', text: 'could not start a live visit', seconds: 2.5 }]);
  });
});
