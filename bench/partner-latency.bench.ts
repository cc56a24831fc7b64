// Partner messages between two pet windows, each in a headless Chromium
// profile of its own, paired through the relay in workerd and the auth
// stand-in, both online:
// - a hug from one pet window until the other filed it (the sender's
//   archive upload, the relay's nudge, the partner's sync run and filing),
//   p50 and p99 over 200 sends one after another, on the pages' one clock;
// - how long both links stay down when the relay restarts (it is back
//   before the first retry), from "off" to "on" with the partner present:
//   the first back-off step (700 ms, jittered up to 805 ms) plus 1 s.
import { BACKOFF_BASE_MS } from '../pages/cloud/connection';
import { call, inPet, pairedPets } from '../pages/link/testing/browserPets';
import type { PageHandle } from '../tests/harness';
import { percentile, report } from './report';

const SENDS = 200;
const RESTARTS = 5;

async function until(check: () => Promise<boolean>, limitMs = 30_000): Promise<void> {
  const end = Date.now() + limitMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error('the pets did not reach the state in time');
    await new Promise((r) => setTimeout(r, 5));
  }
}

const online = async (h: PageHandle) => {
  const l = (await call(h, 'link')) as { state: string; peer: boolean } | null;
  return l?.state === 'on' && l.peer;
};

// Two hundred hugs in a few seconds are far beyond the relay's limit for one device, meant for people.
const world = await pairedPets({ ratePerMinute: 100_000 });
try {
  const a = await world.a.openPet();
  const b = await world.b.openPet();
  await until(async () => (await online(a)) && (await online(b)));

  const latencies: number[] = [];
  for (let i = 0; i < SENDS + 5; i++) {
    const before = await inPet<number>(b, 'return m.delivered.length;');
    const sentAt = await inPet<number>(a, "const t = Date.now(); if (!m.pet().gesture('hug')) throw new Error('refused'); return t;");
    await until(() => inPet<boolean>(b, 'return m.delivered.length > arg;', before), 10_000);
    const at = await inPet<number>(b, 'return m.delivered[arg];', before);
    // The first few warm up the pages' code paths.
    if (i >= 5) latencies.push(at - sentAt);
  }
  report('partner-hug-latency-p50', percentile(latencies, 50), 'ms', 50);
  report('partner-hug-latency-p99', percentile(latencies, 99), 'ms', 150);

  let worst = 0;
  for (let round = 0; round < RESTARTS; round++) {
    const from = await Promise.all([a, b].map((h) => inPet<number>(h, 'return m.linkLog.length;')));
    await world.stopRelay();
    await world.startRelay();
    await until(async () => (await online(a)) && (await online(b)));
    for (const [i, h] of [a, b].entries()) {
      const log = await inPet<{ at: number; status: { state: string; peer: boolean } }[]>(h, 'return m.linkLog.slice(arg);', from[i]);
      const off = log.find((e) => e.status.state === 'off');
      const on = log.find((e) => off && e.at >= off.at && e.status.state === 'on' && e.status.peer);
      if (!off || !on) throw new Error('the link did not go off and on again');
      worst = Math.max(worst, on.at - off.at);
    }
  }
  report('partner-reconnect-after-relay-restart-max', worst, 'ms', BACKOFF_BASE_MS * 1.15 + 1000);
} finally {
  await world.close();
}
