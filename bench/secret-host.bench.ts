// local_secret through the real bridge: a seal and an unseal of a 200-byte
// secret from the pet page, timed in the page after a warm-up. The page's
// clock ticks in whole milliseconds, so each sample is the mean of a short
// batch of round trips; the median is taken over the batches.
import { existsSync } from 'node:fs';
import { median, percentile, report } from './report';
import { startDesktop, waitFor } from '../tests/host/desktop';
import { hostBinary, newProfile, startHost } from '../tests/host/host';

const BATCHES = 60;
const PER_BATCH = 10;

const LOOP = `
  const call = (cmd, args) => window.webkit.messageHandlers.pomu.postMessage({ cmd, args });
  const data = Array.from({ length: 200 }, (_, i) => i & 255);
  const binding = 'Tandrel:bench';
  const roundTrip = async () => {
    const sealed = JSON.parse(await call('local_secret', { data, binding, protect: true }));
    const opened = JSON.parse(await call('local_secret', { data: sealed.value, binding, protect: false }));
    if (!opened.ok || opened.value.length !== 200) throw new Error('round trip failed');
  };
  // The same two calls for a command that does nothing: the bridge's own share.
  const plain = async () => {
    await call('window.scale_factor', {});
    await call('window.scale_factor', {});
  };
  const batches = async (work) => {
    const out = [];
    for (let b = 0; b < ${BATCHES}; b++) {
      const t0 = performance.now();
      for (let i = 0; i < ${PER_BATCH}; i++) await work();
      out.push((performance.now() - t0) / ${PER_BATCH});
    }
    return out;
  };
  for (let i = 0; i < 50; i++) { await roundTrip(); await plain(); }
  return { times: await batches(roundTrip), baseline: await batches(plain) };`;

async function main(): Promise<void> {
  if (!existsSync(hostBinary)) {
    console.error('secret-host bench: the test build is needed (make build-test)');
    process.exit(1);
  }
  const desk = await startDesktop();
  const host = await startHost(desk, newProfile());
  try {
    // Measured once the pet window is on screen and its page has settled in.
    await host.mapped();
    await waitFor('pet page', () => host.evaluate<boolean>('main', `return document.readyState === 'complete'`));
    const { times, baseline } = await host.evaluate<{ times: number[]; baseline: number[] }>('main', LOOP);
    report('local-secret-round-trip-median', median(times), 'ms', 2);
    report('local-secret-round-trip-p99', percentile(times, 99), 'ms', 6);
    console.log(`local-secret: two plain bridge calls take ${median(baseline).toFixed(3)} ms in the same run`);
    report('local-secret-round-trip-over-bridge', median(times) - median(baseline), 'ms', 0.5);
  } finally {
    await host.kill();
    await desk.stop();
  }
}

void main();
