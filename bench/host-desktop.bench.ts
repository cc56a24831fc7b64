// The host on a private Xvfb desktop (openbox, xcompmgr), against the empty
// web view baseline (build/pomu-empty-view: one transparent web view window
// made the same way, shown when its empty page has loaded), in the same run:
//   start-up   process start to the pet window mapped; budget 1.3 × baseline
//   memory     PSS of the host and its WebKit processes with the window up; budget 1.15 × baseline
//   memory vs floor  the pet's PSS less that of the baseline's --floor page (the least
//              any live pet page costs in this engine: a pet-sized canvas redrawn and
//              the host called at the settled pet's rate); budget 10 MB
//   bridge     median round trip of 1,000 sequential page calls; budget 1 ms
import { type ChildProcess, spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { startDesktop, waitFor, type Desktop } from '../tests/host/desktop';
import { hostBinary, newProfile, profileEnv, startHost } from '../tests/host/host';
import { treePssKiB } from './procFigures';
import { median, report } from './report';

const emptyView = fileURLToPath(new URL('../build/pomu-empty-view', import.meta.url));
const RUNS = 7;

const pssKiB = (root: number) => treePssKiB(root, (line) => console.error(line));

interface Run {
  ms: number;
  pss: number;
}

async function once(desktop: Desktop, binary: string, measureMemory: boolean, args: string[] = []): Promise<Run> {
  const env = profileEnv(newProfile(), desktop);
  delete env.POMU_TEST_CONTROL;
  const t0 = performance.now();
  const proc: ChildProcess = spawn(binary, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  proc.stderr!.setEncoding('utf8');
  proc.stderr!.on('data', (c: string) => (err += c));
  const exited = new Promise((r) => proc.on('exit', r));
  await waitFor(`${binary} mapped`, () => err.includes('pomu-test: mapped main'), 30_000);
  const ms = performance.now() - t0;
  let pss = 0;
  if (measureMemory) {
    // Let the page settle (first frames, lazy modules) before reading memory.
    await new Promise((r) => setTimeout(r, 4000));
    pss = pssKiB(proc.pid!);
  }
  proc.kill('SIGTERM');
  await exited;
  return { ms, pss };
}

async function main(): Promise<void> {
  const desktop = await startDesktop();
  try {
    const base: Run[] = [];
    const pet: Run[] = [];
    for (let i = 0; i < RUNS; i++) {
      const last = i === RUNS - 1;
      base.push(await once(desktop, emptyView, last));
      pet.push(await once(desktop, hostBinary, last));
    }
    const baseMs = median(base.map((r) => r.ms));
    const petMs = median(pet.map((r) => r.ms));
    console.error(`start-up: empty web view ${baseMs.toFixed(0)} ms, pet window ${petMs.toFixed(0)} ms`);
    report('host_startup_ratio', petMs / baseMs, 'x', 1.3);
    const basePss = base[RUNS - 1]!.pss;
    const petPss = pet[RUNS - 1]!.pss;
    console.error(`memory: empty web view ${(basePss / 1024).toFixed(0)} MB PSS, pet window ${(petPss / 1024).toFixed(0)} MB PSS`);
    report('host_memory_pss_ratio', petPss / basePss, 'x', 1.15);
    const floorPss = (await once(desktop, emptyView, true, ['--floor'])).pss;
    console.error(
      `memory floor: a small script redrawing a pet-sized canvas and calling the host each frame ${(floorPss / 1024).toFixed(0)} MB PSS ` +
        `(${(floorPss / basePss).toFixed(3)}x); room under the budget for the pet page itself ${((1.15 * basePss - floorPss) / 1024).toFixed(0)} MB, ` +
        `used ${((petPss - floorPss) / 1024).toFixed(0)} MB`,
    );
    report('host-memory-vs-floor', (petPss - floorPss) / 1024, 'MB', 10);

    const h = await startHost(desktop, newProfile());
    try {
      await waitFor('pet shown', async () => (await h.window('main'))?.viewable);
      // The page's clock is coarse (about 1 ms), so the 1,000 calls are timed
      // in batches of 10; each sample is a batch's time per call.
      const samples = await h.evaluate<number[]>(
        'main',
        `const out = [];
         for (let b = 0; b < 100; b++) {
           const t0 = performance.now();
           for (let i = 0; i < 10; i++) {
             const reply = await window.webkit.messageHandlers.pomu.postMessage({ cmd: 'window.scale_factor', args: {} });
             if (!JSON.parse(reply).ok) throw new Error(reply);
           }
           out.push((performance.now() - t0) / 10);
         }
         return out;`,
      );
      report('host_bridge_round_trip_median', median(samples), 'ms', 1);
    } finally {
      await h.kill();
    }
  } finally {
    await desktop.stop();
  }
}

void main().catch((err) => {
  console.error(err);
  process.exit(1);
});
