// The pet window's relay connection in Node against the relay in workerd
// (two paired computers, each running its archive sync loop, sockets with
// the page's Origin): how long a link stays down when the relay restarts,
// from the socket's drop to "on" again with the partner's presence. The
// relay is back before the first retry, so the figure is the program's
// first back-off step (700 ms, jittered up to 805 ms) plus the reconnect
// itself (a ticket and the socket's opening), which must fit in 1 s.
import 'fake-indexeddb/auto';
import { BACKOFF_BASE_MS } from '../pages/cloud/connection';
import { pairedComputers } from '../pages/cloud/testing/archiveWorld';
import { startCloudWorld } from '../pages/cloud/testing/cloudWorld';
import { runLoop, type RunningLoop } from '../pages/cloud/testing/connectionWorld';
import { report } from './report';

const ROUNDS = 5;
const BUDGET_MS = BACKOFF_BASE_MS * 1.15 + 1000;

async function until(check: () => boolean, limitMs = 30_000): Promise<void> {
  const end = Date.now() + limitMs;
  while (!check()) {
    if (Date.now() > end) throw new Error('the link did not reach the state in time');
    await new Promise((r) => setTimeout(r, 5));
  }
}

const bothOn = (ls: RunningLoop[]) => ls.every((l) => l.link().state === 'on' && l.link().peer);

const world = await startCloudWorld({ restartable: true });
try {
  const { a, b } = await pairedComputers(world);
  const loops = [runLoop(a), runLoop(b)];
  try {
    await until(() => bothOn(loops));
    let worst = 0;
    for (let round = 0; round < ROUNDS; round++) {
      const from = loops.map((l) => l.reports.length);
      await world.restartRelay();
      await until(() => bothOn(loops));
      loops.forEach((l, i) => {
        const since = l.reports.slice(from[i]);
        const off = since.find((r) => r.status.state === 'off');
        const on = since.find((r) => off && r.at >= off.at && r.status.state === 'on' && r.status.peer);
        if (!off || !on) throw new Error('the link did not go off and on again');
        worst = Math.max(worst, on.at - off.at);
      });
    }
    report('cloud-reconnect-after-relay-restart-max', worst, 'ms', BUDGET_MS);
  } finally {
    for (const l of loops) l.close();
  }
} finally {
  await world.stop();
}
