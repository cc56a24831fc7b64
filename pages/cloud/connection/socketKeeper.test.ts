// The socket keeper on a fake clock with fake sockets: opening, pings and
// pongs, back-off and its reset, the relay's close 4000, offline and online,
// and waking up.
import { describe, expect, it } from 'vitest';
import { FakeTimeline, socketFactory } from '../testing/fakeSocket';
import {
  BACKOFF_MAX_MS, CONNECT_TIMEOUT_MS, PING_INTERVAL_MS, PONG_WAIT_MS, backoffDelay, createSocketKeeper, type KeeperCallbacks,
} from './socketKeeper';

/** Lets the keeper's promise steps (the address) finish. */
const settle = () => new Promise<void>((r) => setImmediate(r));

function world(o: { random?: number; addressFails?: () => boolean; hidden?: boolean; platformOnline?: boolean } = {}) {
  const time = new FakeTimeline();
  const made = socketFactory();
  const events: string[] = [];
  const env = { hidden: o.hidden ?? false, platformOnline: o.platformOnline ?? true };
  const callbacks: KeeperCallbacks = {
    address: async () => {
      if (o.addressFails?.()) throw new Error('no ticket');
      return ['ws://relay.test/v2/socket', ['nibbo-v2', 'ticket']];
    },
    connecting: () => events.push('connecting'),
    opened: () => events.push('opened'),
    disconnected: (code) => events.push(`disconnected ${code ?? '-'}`),
    network: (online) => events.push(`network ${online}`),
    message: (text) => events.push(`message ${text}`),
    pulse: () => events.push('pulse'),
  };
  const keeper = createSocketKeeper(
    {
      clock: time,
      timers: time.timers,
      random: () => o.random ?? 0.5,
      socket: made.make,
      platformOnline: () => env.platformOnline,
      hidden: () => env.hidden,
    },
    callbacks,
  );
  /** Runs the clock and lets the address answer. */
  const run = async (ms: number) => {
    time.run(ms);
    await settle();
  };
  return { time, made, events, keeper, env, run };
}

async function opened(o: Parameters<typeof world>[0] = {}) {
  const w = world(o);
  await settle();
  w.made.last().open();
  w.events.length = 0;
  return w;
}

describe('socket keeper', () => {
  it('opens with the address it asked for and keeps the connection with pings answered by pong', async () => {
    const w = world();
    await settle();
    const s = w.made.last();
    expect([s.url, s.protocols]).toEqual(['ws://relay.test/v2/socket', ['nibbo-v2', 'ticket']]);
    s.open();
    expect(w.events).toEqual(['connecting', 'opened']);
    expect(w.keeper.openSocket()).toBe(s);
    for (let i = 0; i < 3; i++) {
      await w.run(PING_INTERVAL_MS - 1);
      expect(s.sent).toHaveLength(i);
      await w.run(1);
      expect(s.sent[i]).toBe('ping');
      await w.run(PONG_WAIT_MS - 1);
      s.receive('pong');
    }
    s.receive('{"peer":true}');
    expect(w.events.filter((e) => !e.startsWith('pulse'))).toEqual(['connecting', 'opened', 'message {"peer":true}']);
    expect(w.events.filter((e) => e === 'pulse')).toHaveLength(3);
    expect(w.made.sockets).toHaveLength(1);
  });

  it('drops a connection 8 seconds after a ping answered with anything but pong, and ignores non-text frames', async () => {
    const w = await opened();
    const s = w.made.last();
    await w.run(PING_INTERVAL_MS);
    s.receive('PONG');
    s.receive(new Uint8Array([1]));
    await w.run(PONG_WAIT_MS - 1);
    expect(s.closedWith).toBeNull();
    await w.run(1);
    expect(s.closedWith).toBe(1000);
    expect(s.onmessage).toBeNull();
    expect(w.events).toEqual(['pulse', 'message PONG', 'disconnected -']);
    expect(w.keeper.openSocket()).toBeNull();
  });

  it('retries after 700 ms doubling to at most 20 s, with jitter; a received message resets the back-off', async () => {
    expect([0, 1, 2, 5, 6, 40].map((f) => backoffDelay(f, () => 0.5))).toEqual([700, 1400, 2800, 20_000, 20_000, 20_000]);
    expect(backoffDelay(0, () => 0)).toBeCloseTo(595);
    expect(backoffDelay(9, () => 0.999999)).toBeCloseTo(BACKOFF_MAX_MS * 1.15, 0);
    const w = await opened();
    const delays: number[] = [];
    for (let i = 0; i < 7; i++) {
      w.made.last().closeFromRelay(1006);
      delays.push(...w.time.waiting());
      await w.run(w.time.waiting()[0]!);
      expect(w.made.sockets).toHaveLength(i + 2);
      w.made.last().open();
    }
    expect(delays).toEqual([700, 1400, 2800, 5600, 11_200, 20_000, 20_000]);
    w.made.last().receive('{"update":true}');
    w.made.last().closeFromRelay(1006);
    expect(w.time.waiting()).toEqual([700]);
  });

  it('waits about 30 s after the relay closes with 4000, whatever the failure count', async () => {
    for (const [random, wait] of [[0, 25_500], [0.5, 30_000], [1, 34_500]] as const) {
      const w = await opened({ random });
      w.made.last().closeFromRelay(4000);
      expect(w.events).toEqual(['disconnected 4000']);
      expect(w.time.waiting()[0]).toBeCloseTo(wait);
      await w.run(wait - 1);
      expect(w.made.sockets).toHaveLength(1);
      await w.run(1);
      expect(w.made.sockets).toHaveLength(2);
    }
  });

  it('fails an attempt that does not open within 12 s, and one whose address fails', async () => {
    let refuse = true;
    const w = world({ addressFails: () => refuse });
    await settle();
    expect(w.made.sockets).toHaveLength(0);
    expect(w.events).toEqual(['connecting', 'disconnected -']);
    refuse = false;
    await w.run(700);
    const s = w.made.last();
    await w.run(CONNECT_TIMEOUT_MS - 1);
    expect(s.closedWith).toBeNull();
    await w.run(1);
    expect(s.closedWith).toBe(1000);
    expect(w.time.waiting()).toEqual([1400]);
  });

  it('stops while offline, tries again 12 s later, and connects at once with the back-off reset when the network returns', async () => {
    const w = await opened();
    w.made.last().closeFromRelay(1006);
    await w.run(700);
    w.keeper.offline();
    expect(w.events).toEqual(['disconnected 1006', 'connecting', 'disconnected -', 'network false']);
    expect(w.time.waiting()).toEqual([12_000]);
    w.keeper.online();
    expect(w.events.slice(-2)).toEqual(['network true', 'connecting']);
    await settle();
    expect(w.made.sockets).toHaveLength(3);
    w.made.last().closeFromRelay(1006);
    expect(w.time.waiting()).toEqual([700]);
    // Without an online event, the offline retry runs the online step itself.
    w.keeper.offline();
    w.events.length = 0;
    await w.run(12_000);
    expect(w.events).toEqual(['network true', 'connecting']);
  });

  it('on waking pings a connection silent for over 3 s, replaces a stale one, and stays still while hidden or without network', async () => {
    const w = await opened();
    const s = w.made.last();
    await w.run(2000);
    w.keeper.wake();
    expect(s.sent).toEqual([]);
    await w.run(1001);
    w.keeper.wake();
    w.keeper.wake();
    expect(s.sent).toEqual(['ping']);
    s.receive('pong');

    // A machine that slept: the clock moved on, the timers had no chance to run.
    w.events.length = 0;
    w.env.hidden = true;
    w.time.jump(30_000);
    w.keeper.wake();
    expect(w.events).toEqual([]);
    w.env.hidden = false;
    w.keeper.wake();
    expect(s.closedWith).toBe(1000);
    expect(w.events).toEqual(['disconnected -', 'network true', 'connecting']);

    const off = await opened({ platformOnline: false });
    off.keeper.offline();
    off.events.length = 0;
    off.keeper.wake();
    expect(off.events).toEqual([]);
    off.env.platformOnline = true;
    off.keeper.wake();
    expect(off.events).toEqual(['network true', 'connecting']);
  });

  it('reconnects at once with the back-off reset, and after close neither connects nor calls back', async () => {
    const w = await opened();
    w.made.last().closeFromRelay(1006);
    await w.run(700);
    w.made.last().closeFromRelay(1006);
    w.keeper.reconnect();
    await settle();
    expect(w.made.sockets).toHaveLength(3);
    const s = w.made.last();
    s.open();
    w.keeper.close();
    expect(s.closedWith).toBe(1000);
    w.events.length = 0;
    w.keeper.wake();
    w.keeper.online();
    w.keeper.reconnect();
    await w.run(60_000);
    expect(w.events).toEqual([]);
    expect(w.time.waiting()).toEqual([]);
    expect(w.made.sockets).toHaveLength(3);
  });
});
