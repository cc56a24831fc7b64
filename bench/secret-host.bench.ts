// local_secret through the real bridge: a seal and an unseal of a 200-byte
// secret from the pet page, timed in the page, 300 round trips after a warm-up.
import { existsSync } from 'node:fs';
import { median, percentile, report } from './report';
import { startDesktop, waitFor } from '../tests/host/desktop';
import { hostBinary, newProfile, startHost } from '../tests/host/host';

const ROUNDS = 300;

const LOOP = `
  const call = (cmd, args) => window.webkit.messageHandlers.pomu.postMessage({ cmd, args });
  const data = Array.from({ length: 200 }, (_, i) => i & 255);
  const binding = 'Tandrel:bench';
  const times = [];
  let started = 0;
  for (let i = 0; i < ${ROUNDS} + 20; i++) {
    if (i === 20) started = performance.now();
    const t0 = performance.now();
    const sealed = JSON.parse(await call('local_secret', { data, binding, protect: true }));
    const opened = JSON.parse(await call('local_secret', { data: sealed.value, binding, protect: false }));
    if (!opened.ok || opened.value.length !== 200) throw new Error('round trip failed');
    if (i >= 20) times.push(performance.now() - t0);
  }
  const mean = (performance.now() - started) / ${ROUNDS};
  // The same two calls' cost for a command that does nothing: the bridge's own share.
  const base0 = performance.now();
  for (let i = 0; i < ${ROUNDS}; i++) {
    await call('window.scale_factor', {});
    await call('window.scale_factor', {});
  }
  return { times, mean, baseline: (performance.now() - base0) / ${ROUNDS} };`;

async function main(): Promise<void> {
  if (!existsSync(hostBinary)) {
    console.error('secret-host bench: the test build is needed (make build-test)');
    process.exit(1);
  }
  const desk = await startDesktop();
  const host = await startHost(desk, newProfile());
  try {
    await waitFor('pet page', () => host.evaluate<boolean>('main', `return document.readyState === 'complete'`));
    // The page's clock ticks in whole milliseconds, so the mean over the run
    // stands beside the median of the single samples.
    const { times, mean, baseline } = await host.evaluate<{ times: number[]; mean: number; baseline: number }>(
      'main',
      LOOP,
    );
    report('local-secret-round-trip-median', median(times), 'ms', 2);
    report('local-secret-round-trip-mean', mean, 'ms', 2);
    report('local-secret-round-trip-p99', percentile(times, 99), 'ms', 6);
    console.log(`local-secret: two plain bridge calls take ${baseline.toFixed(3)} ms in the same run`);
    report('local-secret-round-trip-over-bridge', mean - baseline, 'ms', 0.5);
  } finally {
    await host.kill();
    await desk.stop();
  }
}

void main();
