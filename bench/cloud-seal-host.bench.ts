// Sealing and opening a 1 KB record in the real program's pet page
// (WebKitGTK's Web Crypto), with the pages' own sealing code. The page's
// clock ticks in whole milliseconds, so each sample is a batch's mean.
import { existsSync } from 'node:fs';
import { median, report } from './report';
import { cloudCodeBundle } from '../tests/host/cloudCode';
import { startDesktop, waitFor } from '../tests/host/desktop';
import { hostBinary, newProfile, startHost } from '../tests/host/host';

const BATCHES = 40;
const PER_BATCH = 50;

async function main(): Promise<void> {
  if (!existsSync(hostBinary)) {
    console.error('cloud-seal-host bench: the test build is needed (make build-test)');
    process.exit(1);
  }
  const inject = await cloudCodeBundle();
  const desk = await startDesktop();
  const host = await startHost(desk, newProfile());
  try {
    await host.mapped();
    await waitFor('pet page', () => host.evaluate<boolean>('main', `return location.origin === 'nibbo://app' && document.readyState === 'complete'`));
    const times = await host.evaluate<number[]>(
      'main',
      `${inject};
      const m = __pomuCloud;
      const context = ['record', crypto.randomUUID(), crypto.randomUUID(), crypto.randomUUID(), 'event'];
      const key = await m.deriveKey(crypto.getRandomValues(new Uint8Array(32)), context);
      const record = { at: Date.now(), message: { k: 'note', t: 'x'.repeat(1000) } };
      const once = async () => {
        const opened = await m.openRecord(key, await m.sealRecord(key, record, context), context);
        if (opened.message.t.length !== 1000) throw new Error('opened something else');
      };
      for (let i = 0; i < 100; i++) await once();
      const out = [];
      for (let b = 0; b < ${BATCHES}; b++) {
        const t0 = performance.now();
        for (let i = 0; i < ${PER_BATCH}; i++) await once();
        out.push((performance.now() - t0) / ${PER_BATCH});
      }
      return out;`,
    );
    report('cloud-seal-open-1k-program-median', median(times), 'ms', 0.3);
  } finally {
    await host.kill();
    await desk.stop();
  }
}

await main();
