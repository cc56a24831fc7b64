// The archive in the real program's pet page (WebKitGTK's Web Crypto and
// IndexedDB), with the pages' own code: sealing and opening an event, and
// importing a 5 MB backup file (the time it takes; the heap figure is the
// Chromium benchmark's, which can read the engine's heap). The page's clock
// ticks in whole milliseconds, so each sealing sample is a batch's mean.
import { existsSync } from 'node:fs';
import { median, report } from './report';
import { cloudCodeBundle } from '../tests/host/cloudCode';
import { startDesktop, waitFor } from '../tests/host/desktop';
import { hostBinary, newProfile, startHost } from '../tests/host/host';
import { makeBackupFixture } from '../pages/cloud/testing/backupFixture';

const BATCHES = 40;
const PER_BATCH = 50;
const BACKUP_BYTES = 5 * 1024 * 1024;

async function main(): Promise<void> {
  if (!existsSync(hostBinary)) {
    console.error('cloud-archive-host bench: the test build is needed (make build-test)');
    process.exit(1);
  }
  const inject = await cloudCodeBundle();
  const per = (await makeBackupFixture(10, 100)).blob.size / 10;
  const made = await makeBackupFixture(Math.round(BACKUP_BYTES / per), 100);
  const fileText = await made.blob.text();
  const desk = await startDesktop();
  const host = await startHost(desk, newProfile());
  try {
    await host.mapped();
    await waitFor('pet page', () => host.evaluate<boolean>('main', `return location.origin === 'nibbo://app' && document.readyState === 'complete'`));
    const times = await host.evaluate<number[]>(
      'main',
      `${inject};
      globalThis.__pomuCloud = __pomuCloud;
      const m = __pomuCloud;
      const pair = crypto.randomUUID();
      const actor = crypto.randomUUID();
      const key = await new m.ArchiveKeys().key('bench', 'A'.repeat(43), pair);
      const once = async () => {
        const id = crypto.randomUUID();
        const e = await m.sealEvent(key, pair, actor, { k: 'note', t: 'a note of ordinary length, with a few words in it' }, 'event', id, Date.now());
        await m.openEvent(key, pair, { id, actor, cipher: e.cipher }, 'event', m.MESSAGE_RULES);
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
    report('cloud-event-seal-open-program-median', median(times), 'ms', 0.5);
    const ms = await host.evaluate<number>(
      'main',
      `const m = globalThis.__pomuCloud;
      const file = new Blob([${JSON.stringify(fileText)}], { type: 'application/json' });
      const devices = m.pageDevices();
      const options = { account: devices.account, db: m.pageCloudDb(), store: localStorage, secrets: devices.profiles.secrets, archive: { rules: m.MESSAGE_RULES } };
      const t0 = performance.now();
      const n = await m.importBackup(options, file, ${JSON.stringify(made.code)});
      if (n < 1000) throw new Error('imported ' + n);
      return performance.now() - t0;`,
    );
    report('cloud-backup-import-5mb-program', Math.round(ms), 'ms', 5000);
  } finally {
    await host.kill();
    await desk.stop();
  }
}

await main();
