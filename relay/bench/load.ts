// Load figures of the relay in workerd on loopback:
//   200 pairs, both devices connected, exchanging live messages and appends;
//   one pair's append throughput;
//   a relay restart in the middle of a load, on the same storage.
// Every load is bounded in count and time and talks to 127.0.0.1 only.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { randomBytes, randomUUID } from 'node:crypto';
import { percentile, report } from '../../bench/report';
import { AuthFixture } from '../test/auth-fixture';
import { appOrigin, call, type Client, type LiveSocket } from '../test/client';
import type { Relay } from '../test/harness';
import { startWorkerd as startRelay } from '../test/workerd';
import { generation, makePair, type Pair } from '../test/pairs';

const seconds = Number(process.env['RELAY_BENCH_SECONDS'] ?? 60);
const pairCount = Number(process.env['RELAY_BENCH_PAIRS'] ?? 200);
// Per device: a live message every 2 s and an append every 10 s, many times
// what a pet sends (its sync loop runs once a minute).
const liveEveryMs = 2000;
const appendEvery = 5;

// Any base64url text passes as a sealed event; the relay cannot tell.
const cipher = () => randomBytes(180).toString('base64url');

// Calls with a token made once per device, as the program reuses its session.
class Device {
  private token = '';
  constructor(
    readonly client: Client,
    private readonly relay: () => string,
  ) {}

  async init(): Promise<void> {
    this.token = await this.client.person.token();
  }

  async call(name: string, body: unknown) {
    return call(this.relay(), name, body, { token: this.token, device: this.client.device, origin: appOrigin });
  }
}

// CPU time (ms) a process has used so far.
function cpuMs(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]!.split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

async function inBatches<T, R>(items: T[], size: number, work: (t: T) => Promise<R>): Promise<R[]> {
  const out: R[] = [];
  for (let i = 0; i < items.length; i += size) out.push(...(await Promise.all(items.slice(i, i + size).map(work))));
  return out;
}

async function historyIds(d: Device): Promise<string[]> {
  const ids: string[] = [];
  let after = 0;
  let gen: string | null = null;
  for (;;) {
    const h = (await d.call('history', { generation: gen, after })).body as { generation: string; events: { id: string }[]; after: number; more: boolean };
    gen = h.generation;
    ids.push(...h.events.map((e) => e.id));
    after = h.after;
    if (!h.more) return ids;
  }
}

// Acknowledged ids that the archive lacks, and ids it holds twice.
function tally(acked: Set<string>, stored: string[]): { lost: number; doubled: number } {
  const seen = new Set<string>();
  let doubled = 0;
  for (const id of stored) {
    if (seen.has(id)) doubled++;
    seen.add(id);
  }
  let lost = 0;
  for (const id of acked) if (!seen.has(id)) lost++;
  return { lost, doubled };
}

async function liveLoad(auth: AuthFixture): Promise<void> {
  const relay = await startRelay({ supabaseUrl: auth.url, origins: appOrigin });
  try {
    const pairs = await inBatches(Array.from({ length: pairCount }), 20, () => makePair(relay.url, auth, 'load'));
    type Side = { dev: Device; socket: LiveSocket; partner: () => Side; gen: string; acked: Set<string> };
    const sides: Side[] = [];
    const sent = new Map<string, number>();
    const received = new Map<string, number>();
    const latencies: number[] = [];
    const updateWaits: number[] = [];
    await inBatches(pairs, 20, async (p: Pair) => {
      const gen = await generation(p.a);
      const mk = async (c: Client): Promise<Side> => {
        const dev = new Device(c, () => relay.url);
        await dev.init();
        return { dev, socket: await c.socket(), partner: () => null as unknown as Side, gen, acked: new Set() };
      };
      const [a, b] = [await mk(p.a), await mk(p.b)];
      a.partner = () => b;
      b.partner = () => a;
      sides.push(a, b);
    });
    // Each socket files what it receives; the frame queue is not needed here.
    let lastAppendAt = new Map<Side, number>();
    for (const s of sides) {
      s.socket.ws.removeAllListeners('message');
      s.socket.ws.on('message', (data) => {
        const now = performance.now();
        const f = JSON.parse(data.toString()) as { live?: { id: string }; update?: boolean };
        if (f.live) {
          const at = sent.get(f.live.id);
          received.set(f.live.id, (received.get(f.live.id) ?? 0) + 1);
          if (at !== undefined && received.get(f.live.id) === 1) latencies.push(now - at);
        } else if (f.update) {
          const at = lastAppendAt.get(s.partner());
          if (at !== undefined) updateWaits.push(now - at);
          lastAppendAt.delete(s.partner());
        }
      });
    }
    let peerFalse = 0;
    let failures = 0;
    const end = performance.now() + seconds * 1000;
    const cpuStart = cpuMs(relay.pid!);
    const wallStart = performance.now();
    // The load's own event loop: a starved client inflates every latency.
    const lags: number[] = [];
    let lastTick = performance.now();
    const lagTimer = setInterval(() => {
      const now = performance.now();
      lags.push(now - lastTick - 10);
      lastTick = now;
    }, 10);
    // The devices' ticks are spread evenly over the interval.
    await Promise.all(
      sides.map(async (s, i) => {
        await new Promise((r) => setTimeout(r, (i * liveEveryMs) / sides.length));
        for (let tick = 0; performance.now() < end; tick++) {
          const start = performance.now();
          const id = randomUUID();
          sent.set(id, performance.now());
          const r = await s.dev.call('live', { id, cipher: cipher() });
          if (r.status !== 200) failures++;
          else if (r.body.peer !== true) peerFalse++;
          if ((tick + i) % appendEvery === 0) {
            const ev = { id: randomUUID(), cipher: cipher() };
            lastAppendAt.set(s, performance.now());
            const ap = await s.dev.call('append', { generation: s.gen, events: [ev] });
            if (ap.status === 200) s.acked.add(ev.id);
            else failures++;
          }
          await new Promise((r) => setTimeout(r, Math.max(0, liveEveryMs - (performance.now() - start))));
        }
      }),
    );
    clearInterval(lagTimer);
    const relayCpu = (cpuMs(relay.pid!) - cpuStart) / (performance.now() - wallStart);
    await new Promise((r) => setTimeout(r, 500));
    let lost = 0;
    let doubled = 0;
    for (const [id] of sent) {
      const n = received.get(id) ?? 0;
      if (n === 0) lost++;
      if (n > 1) doubled += n - 1;
    }
    let appendLost = 0;
    let appendDoubled = 0;
    for (let i = 0; i < sides.length; i += 2) {
      const a = sides[i]!;
      const acked = new Set([...a.acked, ...a.partner().acked]);
      const t = tally(acked, await historyIds(a.dev));
      appendLost += t.lost;
      appendDoubled += t.doubled;
    }
    for (const s of sides) s.socket.close();
    report('relay-live-p50', percentile(latencies, 50), 'ms', 50);
    report('relay-live-p99', percentile(latencies, 99), 'ms', 50);
    report('relay-live-lost', lost, 'frames', 0);
    report('relay-live-doubled', doubled, 'frames', 0);
    report('relay-update-p99', percentile(updateWaits, 99), 'ms', 50);
    report('relay-append-lost', appendLost, 'events', 0);
    report('relay-append-doubled', appendDoubled, 'events', 0);
    report('relay-load-failed-calls', failures + peerFalse, 'calls', 0);
    report('relay-load-client-lag-p99', percentile(lags, 99), 'ms', 10);
    // The whole relay runs on one workerd thread here: its share of one core.
    report('relay-load-workerd-cpu', Math.round(relayCpu * 100), '%core', 70);
    console.log(
      `relay load: ${pairCount} pairs, ${sides.length} sockets, ${seconds} s, ${sent.size} live messages, ` +
        `${sides.reduce((n, s) => n + s.acked.size, 0)} appends (per device a live message every ${liveEveryMs / 1000} s, ` +
        `an append every ${(liveEveryMs * appendEvery) / 1000} s)`,
    );
    lastAppendAt = new Map();
  } finally {
    await relay.stop();
  }
}

async function throughput(auth: AuthFixture): Promise<void> {
  // The limiter is lifted here: the figure is what one pair's object can take.
  const relay = await startRelay({ supabaseUrl: auth.url, origins: appOrigin, ratePerMinute: 10_000_000 });
  try {
    const p = await makePair(relay.url, auth, 'tp');
    const gen = await generation(p.a);
    const devs = [new Device(p.a, () => relay.url), new Device(p.b, () => relay.url)];
    for (const d of devs) await d.init();
    const acked = new Set<string>();
    const limit = 20_000;
    const start = performance.now();
    const end = start + 10_000;
    let events = 0;
    await Promise.all(
      [0, 1, 2, 3].map(async (w) => {
        const d = devs[w % 2]!;
        while (performance.now() < end && events < limit) {
          const batch = Array.from({ length: 24 }, () => ({ id: randomUUID(), cipher: cipher() }));
          const r = await d.call('append', { generation: gen, events: batch });
          if (r.status !== 200) throw new Error(`append ${r.status} ${JSON.stringify(r.body)}`);
          for (const e of batch) acked.add(e.id);
          events += batch.length;
        }
      }),
    );
    const rate = events / ((performance.now() - start) / 1000);
    const t = tally(acked, await historyIds(devs[0]!));
    report('relay-append-throughput', Math.round(rate), 'events/s', 500, false);
    report('relay-throughput-lost', t.lost + t.doubled, 'events', 0);
  } finally {
    await relay.stop();
  }
}

async function restart(auth: AuthFixture): Promise<void> {
  const dir = mkdtempSync(path.join(tmpdir(), 'relay-restart-'));
  let relay: Relay = await startRelay({ supabaseUrl: auth.url, origins: appOrigin, persist: dir });
  const port = Number(new URL(relay.url).port);
  const url = relay.url;
  try {
    const pairs = await inBatches(Array.from({ length: 20 }), 10, () => makePair(url, auth, 'rs'));
    const devs = await Promise.all(
      pairs.flatMap((p) => [p.a, p.b]).map(async (c) => {
        const d = new Device(c, () => url);
        await d.init();
        return { d, gen: await generation(c), acked: new Set<string>() };
      }),
    );
    let running = true;
    let refused = 0;
    const load = Promise.all(
      devs.map(async (s) => {
        let pending: { id: string; cipher: string }[] = [];
        while (running || pending.length) {
          if (running) pending.push({ id: randomUUID(), cipher: cipher() });
          try {
            const r = await s.d.call('append', { generation: s.gen, events: pending });
            if (r.status === 200) {
              for (const e of pending) s.acked.add(e.id);
              pending = [];
            } else refused++;
          } catch {
            refused++; // the relay is down: keep the batch and try again, as the program does
          }
          await new Promise((r) => setTimeout(r, 50));
        }
      }),
    );
    await new Promise((r) => setTimeout(r, 3000));
    const before = devs.reduce((n, s) => n + s.acked.size, 0);
    await relay.stop();
    relay = await startRelay({ supabaseUrl: auth.url, origins: appOrigin, persist: dir, port });
    await new Promise((r) => setTimeout(r, 3000));
    running = false;
    await Promise.race([load, new Promise((_, rej) => setTimeout(() => rej(new Error('load did not drain')), 30_000))]);
    let lost = 0;
    let doubled = 0;
    for (let i = 0; i < devs.length; i += 2) {
      const acked = new Set([...devs[i]!.acked, ...devs[i + 1]!.acked]);
      const t = tally(acked, await historyIds(devs[i]!.d));
      lost += t.lost;
      doubled += t.doubled;
    }
    const total = devs.reduce((n, s) => n + s.acked.size, 0);
    report('relay-restart-lost', lost, 'events', 0);
    report('relay-restart-doubled', doubled, 'events', 0);
    console.log(`relay restart: ${before} events acknowledged before the restart, ${total} in all, ${refused} calls refused while it was down`);
  } finally {
    await relay.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

const auth = await AuthFixture.start();
try {
  await throughput(auth);
  await restart(auth);
  await liveLoad(auth);
} finally {
  await auth.stop();
}
