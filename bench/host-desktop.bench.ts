// The host on a private Xvfb desktop (openbox, xcompmgr), against the empty
// web view baseline (build/pomu-empty-view: one transparent web view window
// made the same way, shown when its empty page has loaded), in the same run:
//   start-up   process start to the pet window mapped; budget 1.3 × baseline
//   memory     PSS of the host and its WebKit processes with the window up; budget 1.15 × baseline
//   memory vs floor  the pet's PSS less that of the baseline's --floor page (the least
//              any live pet page costs in this engine: a pet-sized canvas redrawn and
//              the host called at the settled pet's rate); budget 10 MB
// Memory is read in the last MEMORY_ROUNDS runs, each round the baseline, the pet and
// the floor one after the other, and the medians are reported: what the libraries
// count for in PSS depends on what else runs on the machine at that moment, so one
// reading each can be several MB off. The difference to the floor is also broken
// down by process and kind of memory (stderr).
//   bridge     median round trip of 1,000 sequential page calls; budget 1 ms
import { type ChildProcess, spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startDesktop, waitFor, type Desktop } from '../tests/host/desktop';
import { hostBinary, newProfile, profileEnv, startHost } from '../tests/host/host';
import { PSS_PARTS, treePssKiB, treePssParts, type PssParts } from './procFigures';
import { programEnv } from './programEnv';
import { median, report } from './report';

const emptyView = fileURLToPath(new URL('../build/pomu-empty-view', import.meta.url));
// POMU_PROGRAM picks another test build.
const program = process.env['POMU_PROGRAM'] ?? hostBinary;
const RUNS = 7;
const MEMORY_ROUNDS = 3;

const pssKiB = (root: number) => treePssKiB(root, (line) => console.error(line));

interface Run {
  ms: number;
  pss: number;
  /** PSS parts by process: "host" for the program itself, else the engine process's name. */
  parts: Map<string, PssParts>;
}

async function once(desktop: Desktop, binary: string, measureMemory: boolean, args: string[] = []): Promise<Run> {
  const env = { ...profileEnv(newProfile(), desktop), ...(binary === program ? programEnv() : {}) };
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
  const parts = new Map<string, PssParts>();
  if (measureMemory) {
    // Let the page settle (first frames, lazy modules) before reading memory.
    await new Promise((r) => setTimeout(r, 4000));
    pss = pssKiB(proc.pid!);
    const root = readFileSync(`/proc/${proc.pid}/comm`, 'utf8').trim();
    for (const [name, p] of treePssParts(proc.pid!)) parts.set(name === root ? 'host' : name, p);
  }
  proc.kill('SIGTERM');
  await exited;
  return { ms, pss, parts };
}

/** One line per process: the mean difference of each kind of memory, pet less floor. */
function partsOverFloor(pet: Run[], floor: Run[]): string[] {
  const names = new Set([...pet, ...floor].flatMap((r) => [...r.parts.keys()]));
  const mean = (runs: Run[], name: string, part: keyof PssParts) =>
    runs.reduce((sum, r) => sum + (r.parts.get(name)?.[part] ?? 0), 0) / runs.length;
  return [...names].map((name) => {
    const diffs = PSS_PARTS.map((part) => {
      const d = (mean(pet, name, part) - mean(floor, name, part)) / 1024;
      return `${part} ${d >= 0 ? '+' : ''}${d.toFixed(1)}`;
    });
    return `${name}: ${diffs.join(', ')}`;
  });
}

async function main(): Promise<void> {
  const desktop = await startDesktop();
  try {
    const base: Run[] = [];
    const pet: Run[] = [];
    const floor: Run[] = [];
    for (let i = 0; i < RUNS; i++) {
      const measure = i >= RUNS - MEMORY_ROUNDS;
      base.push(await once(desktop, emptyView, measure));
      pet.push(await once(desktop, program, measure));
      if (measure) floor.push(await once(desktop, emptyView, true, ['--floor']));
    }
    const baseMs = median(base.map((r) => r.ms));
    const petMs = median(pet.map((r) => r.ms));
    console.error(`start-up: empty web view ${baseMs.toFixed(0)} ms, pet window ${petMs.toFixed(0)} ms`);
    report('host_startup_ratio', petMs / baseMs, 'x', 1.3);
    const measured = (runs: Run[]) => runs.slice(-MEMORY_ROUNDS);
    const basePss = median(measured(base).map((r) => r.pss));
    const petPss = median(measured(pet).map((r) => r.pss));
    const floorPss = median(floor.map((r) => r.pss));
    console.error(`memory: empty web view ${(basePss / 1024).toFixed(0)} MB PSS, pet window ${(petPss / 1024).toFixed(0)} MB PSS`);
    report('host_memory_pss_ratio', petPss / basePss, 'x', 1.15);
    const overFloor = median(measured(pet).map((r, i) => r.pss - floor[i]!.pss));
    console.error(
      `memory floor: a small script redrawing a pet-sized canvas and calling the host each frame ${(floorPss / 1024).toFixed(0)} MB PSS ` +
        `(${(floorPss / basePss).toFixed(3)}x); room under the budget for the pet page itself ${((1.15 * basePss - floorPss) / 1024).toFixed(0)} MB, ` +
        `used ${(overFloor / 1024).toFixed(0)} MB`,
    );
    console.error(`memory over the floor by process and kind (MB, mean of ${MEMORY_ROUNDS} rounds):`);
    for (const line of partsOverFloor(measured(pet), floor)) console.error(`  ${line}`);
    report('host-memory-vs-floor', overFloor / 1024, 'MB', 10);

    const h = await startHost(desktop, newProfile(), program, programEnv());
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
