// The sync loop's schedule on a fake clock, with a relay and archive that
// answer as each case needs: the delays after failures (429 left alone for a
// minute), the status checks, and the socket held back while the device no
// longer counts.
import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support';
import { readCloudStatus, type Archive } from '../archive';
import { CloudError } from '../error';
import type { CloudDevices, PairProfile } from '../devices';
import { FakeTimeline, socketFactory } from '../testing/fakeSocket';
import { RATE_LIMITED_MS, RUN_EVERY_MS, RUN_SOON_MS, runBackoff, startSyncLoop, type LoopCallbacks } from './syncLoop';

const RELAY = 'https://relay.test';
const ACCOUNT = '11111111-1111-4111-8111-111111111111';
const PAIR = '22222222-2222-4222-8222-222222222222';

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise<void>((r) => setImmediate(r));
};

type Outcome = 'ok' | Error;

function world(o: { connected?: boolean; want?: boolean } = {}) {
  const time = new FakeTimeline();
  const made = socketFactory();
  const store = new MemoryStorage();
  const profile: PairProfile = {
    account: ACCOUNT, pair: PAIR, role: 'b', root: 'A'.repeat(43), trusted: true, connected: o.connected ?? true,
    device: { id: 'd', credential: 'c' } as PairProfile['device'],
  };
  store.setItem('nibbo.cloud.profile', JSON.stringify({ relay: RELAY, pair: PAIR, account: ACCOUNT, role: 'b', connected: profile.connected }));
  const runs: number[] = [];
  const outcomes: Outcome[] = [];
  const calls: string[] = [];
  const devices = {
    account: { service: { settings: { relay: RELAY }, require: () => ({ relay: RELAY }) }, current: () => ({ user: ACCOUNT }) },
    relay: {
      call: async (name: string) => {
        calls.push(name);
        if (name === 'status') return { pair: PAIR, role: 'b', canLeave: false, peers: profile.connected ? [{}, {}] : [{}] };
        if (name === 'ticket-mint') return { ticket: 'T', expires: 0 };
        throw new Error(`unexpected ${name}`);
      },
    },
    profile: async () => profile,
    endedElsewhere: async () => false,
  } as unknown as CloudDevices;
  const archive = {
    syncRun: async () => {
      runs.push(time.now());
      const next = outcomes.shift() ?? 'ok';
      if (next !== 'ok') throw next;
      return false;
    },
  } as unknown as Archive;
  const status: string[] = [];
  const callbacks: LoopCallbacks = { onMessage: () => undefined, onStatus: (s) => void status.push(s), onPeer: () => undefined, onPaired: () => undefined };
  const env = { clock: time, timers: time.timers, random: () => 0.5, socket: made.make, platformOnline: () => true, hidden: () => false };
  const loop = startSyncLoop({ devices, archive, store }, env, callbacks, { want: o.want ?? false });
  // Runs happen between timers (they await), so time moves from one timer to the next.
  const run = async (ms: number) => {
    const end = time.now() + ms;
    for (;;) {
      await settle();
      const next = Math.min(...time.waiting());
      if (!(time.now() + next <= end)) break;
      time.run(next);
    }
    time.run(end - time.now());
    await settle();
  };
  return { time, made, store, runs, outcomes, calls, status, loop, run };
}

/** The gaps between the runs made. */
const gaps = (runs: number[]) => runs.slice(1).map((t, i) => t - runs[i]!);

describe('sync loop schedule', () => {
  it('runs once a minute on a quiet pair, every 10 s while the partner has not joined, and checks the status as often', async () => {
    for (const [connected, every] of [[true, RUN_EVERY_MS], [false, RUN_SOON_MS]] as const) {
      const w = world({ connected });
      await w.run(0);
      await w.run(every * 3);
      expect(gaps(w.runs)).toEqual([every, every, every]);
      expect(w.calls.filter((c) => c === 'status')).toHaveLength(4);
    }
  });

  it('backs off from 1.5 s to 30 s after failures, waits a minute after a 429, and clears the error when a run succeeds', async () => {
    const w = world();
    w.outcomes.push(...Array.from({ length: 7 }, () => new Error('boom')), new CloudError('too_many_requests', 429), new CloudError('cloud_unavailable', 503));
    await w.run(0);
    for (let i = 0; i < 10; i++) await w.run(RATE_LIMITED_MS);
    expect(gaps(w.runs).slice(0, 9)).toEqual([1500, 3000, 6000, 12_000, 24_000, 30_000, 30_000, RATE_LIMITED_MS, runBackoff(8)]);
    expect([runBackoff(0), runBackoff(4), runBackoff(5), runBackoff(9)]).toEqual([1500, 24_000, 30_000, 30_000]);
    expect(readCloudStatus(w.store).error).toBeUndefined();
    expect(new Set(gaps(w.runs).slice(9))).toEqual(new Set([RUN_EVERY_MS]));
  });

  it('keeps the error a run failed with until one succeeds', async () => {
    const w = world();
    w.outcomes.push(new CloudError('cloud_unavailable', 503), new Error('boom'));
    await w.run(0);
    expect(readCloudStatus(w.store).error).toBe('cloud_unavailable');
    await w.run(1500);
    expect(readCloudStatus(w.store).error).toBe('sync_unavailable');
    await w.run(3000);
    expect(readCloudStatus(w.store).error).toBeUndefined();
  });

  it('stops the socket when the device no longer counts, and opens it again only once a run succeeds', async () => {
    const w = world({ want: true });
    await w.run(0);
    expect(w.made.sockets).toHaveLength(1);
    w.made.last().open();
    expect(w.status.at(-1)).toBe('on');
    w.outcomes.push(new CloudError('device_required', 403), new CloudError('device_required', 403));
    w.loop.kick();
    await w.run(0);
    expect(w.status.at(-1)).toBe('off');
    expect(w.made.last().closedWith).toBe(1000);
    expect(readCloudStatus(w.store).error).toBe('device_required');
    await w.run(1500);
    // The second run failed too: still no socket, and the status was checked again before it.
    expect(w.made.sockets).toHaveLength(1);
    expect(w.calls.filter((c) => c === 'status')).toHaveLength(2);
    await w.run(3000);
    expect(w.made.sockets).toHaveLength(2);
    expect(w.status.at(-1)).toBe('connecting');
  });

  it('stops when closed: no run, no timer, the socket closed', async () => {
    const w = world({ want: true });
    await w.run(0);
    w.loop.close();
    expect(w.made.last().closedWith).toBe(1000);
    expect(w.time.waiting()).toEqual([]);
    w.loop.kick();
    await w.run(RUN_EVERY_MS * 2);
    expect(w.runs).toHaveLength(1);
  });
});
