// Two paired computers' sync loops against the real relay in workerd: the
// link goes "on" with the partner's presence, follows a relay that stops and
// starts again, carries the relay's "update" nudge and live messages, and
// answers false for a live message to a partner who is not online.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { FakeClock } from '../../../tests/support';
import { ROWS, requested } from '../db';
import { readCloudStatus } from '../archive';
import { address, archiveComputer, pairedComputers, type ArchiveComputer } from '../testing/archiveWorld';
import { startCloudWorld, type CloudWorld } from '../testing/cloudWorld';
import { nodeKeeperEnvironment, runLoop, type RunningLoop } from '../testing/connectionWorld';
import { backoffDelay } from './socketKeeper';

let world: CloudWorld;
beforeAll(async () => {
  world = await startCloudWorld({ restartable: true });
}, 60_000);
afterAll(() => world?.stop());

const POLL = { timeout: 30_000, interval: 20 };
const rowCount = async (c: ArchiveComputer) => ((await c.db.run([ROWS], 'readonly', (tx) => requested(tx.objectStore(ROWS).count()))) as number);

const running: RunningLoop[] = [];
afterEach(async () => {
  for (const l of running.splice(0)) l.close();
  // A test that failed with the relay stopped leaves it running for the next.
  if (!relayRunning()) await world.restartRelay();
});

/** The computer's sync loop, closed after the test. */
function loop(c: ArchiveComputer, o: Parameters<typeof runLoop>[1] = {}): RunningLoop {
  const l = runLoop(c, o);
  running.push(l);
  return l;
}

async function bothOn(a: RunningLoop, b: RunningLoop): Promise<void> {
  await expect.poll(() => [a.link(), b.link()], POLL).toEqual([{ state: 'on', peer: true }, { state: 'on', peer: true }]);
}

describe('the sync loop through the relay', { timeout: 120_000 }, () => {
  it('turns both links off when the relay stops, and on again within the back-off once it is back', async () => {
    const { a, b } = await pairedComputers(world);
    const la = loop(a);
    const lb = loop(b);
    await bothOn(la, lb);
    const stoppedAt = Date.now();
    await world.stopRelay();
    await expect.poll(() => [la.link().state, lb.link().state], POLL).toEqual(['off', 'off']);
    await world.restartRelay();
    const restartedAt = Date.now();
    await bothOn(la, lb);
    for (const l of [la, lb]) {
      // Each failed attempt while the relay was away made the next wait longer; the
      // link is back within the wait that was running when the relay returned.
      const down = l.reports.filter((r) => r.at >= stoppedAt && r.at <= restartedAt && r.status.state === 'connecting').length;
      const on = l.reports.find((r) => r.at >= restartedAt && r.status.state === 'on')!;
      expect(on.at - restartedAt).toBeLessThanOrEqual(backoffDelay(Math.max(0, down), () => 1) + 2000);
    }
  });

  it('brings a note at once on the relay\'s nudge, and a live message only while the partner is online', async () => {
    const { a, b } = await pairedComputers(world);
    const la = loop(a);
    const lb = loop(b);
    await bothOn(la, lb);
    expect(a.archive.queue({ k: 'note', t: 'hello' })).not.toBe(false);
    la.kick();
    await expect.poll(() => lb.received.map((r) => [r.message.t, r.savedInHistory]), POLL).toEqual([['hello', true]]);

    const rows = await rowCount(a);
    expect(await la.sendLive({ k: 'nudge', n: 'hug' }, false)).toBe(true);
    await expect.poll(() => lb.received.map((r) => r.message.n ?? null), POLL).toEqual([null, 'hug']);
    expect(lb.received[1]!.savedInHistory).toBe(false);

    lb.close();
    await expect.poll(() => la.link(), POLL).toEqual({ state: 'on', peer: false });
    expect(await la.sendLive({ k: 'nudge', n: 'kiss' }, false)).toBe(false);
    expect(await rowCount(a)).toBe(rows);
    // A durable one is stored for the partner's next run instead.
    expect(await la.sendLive({ k: 'nudge', n: 'kiss' }, true)).toBe(true);
    expect(await rowCount(a)).toBe(rows + 1);
  });

  it('takes a live message within 60 s of its time and drops one older', async () => {
    const clock = new FakeClock(Date.now());
    const { a, b } = await pairedComputers(world, { a: { clock } });
    const la = loop(a);
    const lb = loop(b);
    await bothOn(la, lb);
    clock.set(Date.now() - 61_000);
    expect(await la.sendLive({ k: 'mood', m: 'clear', t: 'late' }, false)).toBe(true);
    clock.set(Date.now() + 59_000);
    expect(await la.sendLive({ k: 'mood', m: 'clear', t: 'early' }, false)).toBe(true);
    clock.set(Date.now() - 59_000);
    expect(await la.sendLive({ k: 'mood', m: 'clear', t: 'recent' }, false)).toBe(true);
    await expect.poll(() => lb.received.map((r) => r.message.t), POLL).toEqual(['early', 'recent']);
  });

  it('writes a failed run into the status record and clears it once a run succeeds', async () => {
    const { a } = await pairedComputers(world);
    const la = loop(a, { want: false });
    await expect.poll(() => a.calls.includes('history'), POLL).toBe(true);
    await world.stopRelay();
    la.kick();
    await expect.poll(() => readCloudStatus(a.store).error, POLL).toBe('cloud_unavailable');
    await world.restartRelay();
    la.kick();
    await expect.poll(() => readCloudStatus(a.store).error, POLL).toBeUndefined();
  });

  it('ends a run quietly when the network goes away, and runs with a status check the moment it returns', async () => {
    const { a } = await pairedComputers(world);
    let network: { online(): void; offline(): void } | null = null;
    const env = { ...nodeKeeperEnvironment(), listen: (events: { online(): void; offline(): void; wake(): void }) => ((network = events), () => undefined) };
    const la = loop(a, { env });
    await expect.poll(() => la.link(), POLL).toEqual({ state: 'on', peer: false });
    a.rewriteAnswer('history', (body) => {
      network!.offline();
      return body;
    });
    expect(a.archive.queue({ k: 'note', t: 'while going offline' })).not.toBe(false);
    la.kick();
    await expect.poll(() => la.link().state, POLL).toBe('off');
    const before = a.calls.length;
    la.kick();
    // Nothing runs while offline: no timer is waiting that could.
    await new Promise((r) => setImmediate(r));
    expect(a.calls.length).toBe(before);
    expect(readCloudStatus(a.store).error).toBeUndefined();
    network!.online();
    await expect.poll(() => a.calls.slice(before), POLL).toContain('history');
    expect(a.calls.slice(before)).toContain('status');
    await expect.poll(() => la.link().state, POLL).toBe('on');
    expect(readCloudStatus(a.store).error).toBeUndefined();
  });

  it('tells the pet window once the invited partner joins, and approves their first computer', async () => {
    const bEmail = address('b');
    const a = await archiveComputer(world, address('a'));
    const b = await archiveComputer(world, bEmail);
    await a.devices.sendConnectionRequest(bEmail);
    const la = loop(a, { want: false });
    await expect.poll(() => a.calls.includes('status'), POLL).toBe(true);
    expect(la.paired).toBe(0);
    const incoming = (await b.devices.connectionState()).remote.incoming!;
    await b.devices.acceptConnectionRequest(incoming[0]!.id);
    la.reconnect();
    await expect.poll(() => la.paired, POLL).toBe(1);
    await b.devices.refreshConnection();
    expect((await b.profile()).trusted).toBe(true);
    la.reconnect();
    await expect.poll(() => a.calls.filter((c) => c === 'status').length, POLL).toBeGreaterThanOrEqual(3);
    expect(la.paired).toBe(1);
  });

  it('removes the pair here when the partner ended it: the relay closes the socket, the status check finds the pair gone', async () => {
    const { a, b } = await pairedComputers(world);
    const la = loop(a);
    await expect.poll(() => la.link().state, POLL).toBe('on');
    await b.verifyAuthenticator();
    await b.devices.endPairing();
    await expect.poll(() => a.devices.profile(), POLL).toBeNull();
    expect(a.store.getItem('nibbo.cloud.profile')).toBeNull();
    expect(la.link()).toEqual({ state: 'off', peer: false });
  });
});

function relayRunning(): boolean {
  try {
    return !!world.relay;
  } catch {
    return false;
  }
}
