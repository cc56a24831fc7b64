// The encrypted archive in headless Chromium:
// - sealing and opening one event (the archive key derived once), timed in
//   the page over batches (its clock counts in 0.1 ms steps);
// - one account's 1000 queued messages uploaded by sync runs against the
//   relay straight in workerd, from the first run to the last, each run in
//   a browser profile of its own after the two accounts paired;
// - importing a 5 MB backup file chosen from disk on a signed-out profile:
//   the page's peak JavaScript heap growth over the import (garbage not yet
//   collected included), sampled through the inspector, against the file's
//   size, and what the import leaves once it is collected.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import type { CDPSession } from 'playwright-core';
import { makeBackupFixture } from '../pages/cloud/testing/backupFixture';
import { startWorkerd } from '../relay/test/workerd';
import type { Relay } from '../relay/test/harness';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../tests/harness';
import { startAuthStandIn } from '../tools/auth-standin';
import { median, report } from './report';

const MODULE = 'pages/cloud/testing/archivePage.ts';
type Mods = { __mods: Record<string, typeof import('../pages/cloud/testing/archivePage')> };
const SEAL_ROUNDS = 40;
const QUEUED = 1000;
const BACKUP_BYTES = 5 * 1024 * 1024;
const NOTE_CHARS = 100;

const inPage = <T>(h: PageHandle, body: string, arg: unknown = null): Promise<T> =>
  h.page.evaluate(`(async (arg) => { const m = globalThis.__mods['${MODULE}']; ${body} })(${JSON.stringify(arg)})`) as Promise<T>;

const auth = await startAuthStandIn({ otpIntervalSec: 0 });
let relay: Relay | null = null;
try {
  const h = await openPage(BLANK_PATH, { bridge: false });
  await h.load(MODULE);
  const seal = (await h.page.evaluate(async (rounds) => {
    const m = (globalThis as unknown as Mods).__mods['pages/cloud/testing/archivePage.ts']!;
    const pair = crypto.randomUUID();
    const actor = crypto.randomUUID();
    const key = await new m.ArchiveKeys().key('bench', 'A'.repeat(43), pair);
    const batch = 20;
    const times: number[] = [];
    for (let i = 0; i < rounds + 2; i++) {
      const t0 = performance.now();
      for (let j = 0; j < batch; j++) {
        const id = crypto.randomUUID();
        const e = await m.sealEvent(key, pair, actor, { k: 'note', t: 'a note of ordinary length, with a few words in it' }, 'event', id, Date.now());
        await m.openEvent(key, pair, { id, actor, cipher: e.cipher }, 'event', m.MESSAGE_RULES);
      }
      if (i >= 2) times.push((performance.now() - t0) / batch);
    }
    return times;
  }, SEAL_ROUNDS)) as number[];
  report('cloud-event-seal-open-median', median(seal), 'ms', 0.5);

  // A 5 MB backup file, chosen from disk, imported on a profile that never signed in.
  const per = (await makeBackupFixture(10, NOTE_CHARS)).blob.size / 10;
  const made = await makeBackupFixture(Math.round(BACKUP_BYTES / per), NOTE_CHARS);
  const path = join(mkdtempSync(join(tmpdir(), 'pomu-bench-')), 'bench.nibbo-backup');
  writeFileSync(path, Buffer.from(await made.blob.arrayBuffer()));
  const imp = await openPage(BLANK_PATH, { bridge: false });
  await imp.load(MODULE);
  await imp.page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'backup';
    document.body.append(input);
  });
  await imp.page.setInputFiles('#backup', path);
  const cdp: CDPSession = await imp.context.newCDPSession(imp.page);
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  const used = async () => (await cdp.send('Runtime.getHeapUsage')).usedSize;
  const base = await used();
  let peak = base;
  let running = true;
  const sampler = (async () => {
    while (running) {
      peak = Math.max(peak, await used());
      await new Promise((r) => setTimeout(r, 2));
    }
  })();
  const restored = await inPage<number>(imp, `
    const file = document.getElementById('backup').files[0];
    return m.importBackup({ account: { current: () => null }, db: m.pageCloudDb(), store: localStorage, secrets: null, archive: { rules: m.MESSAGE_RULES } }, file, arg);`, made.code);
  running = false;
  await sampler;
  await cdp.send('HeapProfiler.collectGarbage');
  const live = await used();
  rmSync(dirname(path), { recursive: true, force: true });
  if (restored < 1000) throw new Error(`only ${restored} events imported`);
  report('cloud-backup-import-5mb-heap-growth', Number(((peak - base) / made.blob.size).toFixed(2)), 'x-file', 3);
  // Beside it, what stays once the garbage is collected: the import keeps nothing.
  report('cloud-backup-import-5mb-heap-kept', Number(((live - base) / made.blob.size).toFixed(2)), 'x-file', 0.1);
  await imp.close();

  // Two accounts pair, then one uploads its queue.
  const started = await startWorkerd({ supabaseUrl: auth.origin, origins: h.origin });
  relay = started;
  const service = JSON.stringify({ relay: started.url, auth: auth.origin, key: auth.key, label: 'Bench' });
  const computer = async (email: string) => {
    const c = await openPage(BLANK_PATH, { bridge: false });
    await c.load(MODULE);
    await inPage(c, 'await m.signIn(arg[0], arg[1], arg[2]);', [service, auth.signIn(email), email]);
    return c;
  };
  const bEmail = `bench-b.${Date.now()}@example.test`;
  const a = await computer(`bench-a.${Date.now()}@example.test`);
  const b = await computer(bEmail);
  await inPage(a, 'await m.devices().sendConnectionRequest(arg);', bEmail);
  await inPage(b, 'const st = await m.devices().connectionState(); await m.devices().acceptConnectionRequest(st.remote.incoming[0].id);');
  await inPage(a, 'await m.devices().refreshConnection();');
  await inPage(b, 'await m.devices().refreshConnection();');
  await inPage(a, 'await m.devices().refreshConnection();');
  if ((await inPage<number>(a, 'return m.queueNotes("bench", arg);', QUEUED)) !== QUEUED) throw new Error('the queue refused messages');
  const ms = await inPage<number>(a, 'const t0 = performance.now(); await m.runAll(); return performance.now() - t0;');
  await inPage(b, 'await m.runAll();');
  const got = await inPage<number>(b, 'return JSON.parse(localStorage.getItem("test.got") ?? "[]").length;');
  if (got !== QUEUED) throw new Error(`the partner received ${got} of ${QUEUED}`);
  report('cloud-sync-1000-queued', Math.round(ms), 'ms', 3000);
  await h.close();
} finally {
  await closeHarness();
  await relay?.stop();
  await auth.close();
}
