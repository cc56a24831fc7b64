// The living pet on the real program under Xvfb (llvmpipe, no GPU), 60 s in
// each of three states with the cursor parked far away: walking up and down
// its range, settled where it stands, and asleep, each after a first visit
// of STEP_BENCH_WARM_SECONDS (30) to every state. Figures: the web process's
// CPU (% of one core) against the budgets, steps and frames drawn per second,
// and what made the drawn frames differ.
//
// Against the engine's floor: each state's frame times (every step, and
// which of them drew) are replayed afterwards on the same desktop by
// `pomu-empty-view --floor PLAN`, a bare page that redraws a canvas of the
// pet's size and calls the host at exactly those frames. The pet's CPU (its
// whole process tree: host, web and network processes) over the floor's is
// `desk-*-cpu-vs-floor`. STEP_BENCH_SECONDS shortens the stretches;
// POMU_PROGRAM picks another test build.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SETTLED, SLEEP, WALK } from './deskStates';
import { programEnv } from './programEnv';
import { report } from './report';
import { startDesktop, waitFor, type Desktop } from '../tests/host/desktop';
import { cpuSeconds, descendants, emptyViewBinary, hostBinary, newProfile, processTree, profileEnv, petDrawn, startHost, type Host } from '../tests/host/host';

const SECONDS = Number(process.env['STEP_BENCH_SECONDS'] ?? 60);
const WARM_SECONDS = Number(process.env['STEP_BENCH_WARM_SECONDS'] ?? 30);
const program = process.env['POMU_PROGRAM'] ?? hostBinary;

interface Figures {
  /** Web process CPU, % of one core. */
  cpu: number;
  /** The whole process tree's CPU, % of one core. */
  treeCpu: number;
  fps: number;
  /** Of the frames drawn, those that put only sprites (the sleeping "z", glows) over the pet's last picture. */
  spriteFps: number;
  steps: number;
  /** The floor page's plan: the pet's frame times replayed. */
  plan: object;
}

const sumCpu = (pids: number[]) =>
  pids.reduce((s, p) => {
    try {
      return s + cpuSeconds(p);
    } catch {
      return s;
    }
  }, 0);

// The bench keeps its own state on the page's handle (`__pomuDesk`), never
// as new properties of the page's global object: each one added changes that
// object's shape, and the engine then drops the optimised code of every hot
// function that reads a global such as Math, in the middle of a measurement.
async function measure(host: Host, web: number[], tree: number[], setUp: string): Promise<Figures> {
  await host.evaluate('main', setUp);
  // Let the new state take hold (the nap's lying down, the first strides).
  await new Promise((r) => setTimeout(r, 4000));
  const read = () =>
    host.evaluate<{ renders: number; sprites: number; steps: number; at: number }>(
      'main',
      'const d = globalThis.__pomuDesk; return { renders: d.renders, sprites: d.spriteFrames, steps: d.steps, at: performance.now() };',
    );
  await host.evaluate('main', 'globalThis.__pomuDesk.benchLog = globalThis.__pomuDesk.recordFrames(); return 0;');
  const cpu0 = sumCpu(web);
  const tree0 = sumCpu(tree);
  const a = await read();
  await new Promise((r) => setTimeout(r, SECONDS * 1000));
  const b = await read();
  const cpu1 = sumCpu(web);
  const tree1 = sumCpu(tree);
  const shape = await host.evaluate<{ frames: number[]; canvas: number[]; css: number[]; window: number[] }>(
    'main',
    `const frames = globalThis.__pomuDesk.benchLog();
     const c = globalThis.__pomuDesk.renderer.canvas;
     return { frames, canvas: [c.width, c.height], css: [c.offsetWidth, c.offsetHeight], window: [innerWidth, innerHeight] };`,
  );
  const secs = (b.at - a.at) / 1000;
  const times = shape.frames;
  const first = Math.abs(times[0] ?? 0);
  const last = Math.abs(times[times.length - 1] ?? 0);
  const frames = times.map((t) => (t < 0 ? -(Math.abs(t) - first + 1) : t - first + 1));
  const plan = {
    window: shape.window,
    canvas: shape.canvas,
    css: shape.css,
    period: Math.max(1, last - first + (last - first) / Math.max(1, times.length - 1)),
    frames,
  };
  return {
    cpu: (100 * (cpu1 - cpu0)) / secs,
    treeCpu: (100 * (tree1 - tree0)) / secs,
    fps: (b.renders - a.renders) / secs,
    spriteFps: (b.sprites - a.sprites) / secs,
    steps: (b.steps - a.steps) / secs,
    plan,
  };
}

/** The floor page replaying a plan for as long as the pet was measured: its tree's and web process's CPU. */
async function floor(desk: Desktop, plan: object): Promise<{ cpu: number; treeCpu: number }> {
  const dir = mkdtempSync(join(tmpdir(), 'pomu-floor-'));
  const file = join(dir, 'plan.json');
  writeFileSync(file, JSON.stringify(plan));
  const env = profileEnv(newProfile(), desk);
  delete env.POMU_TEST_CONTROL;
  const proc = spawn(emptyViewBinary, ['--floor', file], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  proc.stderr!.setEncoding('utf8');
  proc.stderr!.on('data', (c: string) => (err += c));
  const exited = new Promise((r) => proc.on('exit', r));
  try {
    await waitFor('the floor page', () => err.includes('pomu-test: mapped main'), 30_000);
    await new Promise((r) => setTimeout(r, 4000));
    const tree = processTree(proc.pid!);
    const web = descendants(proc.pid!, /WebKitWebProces/);
    const t0 = performance.now();
    const cpu0 = sumCpu(web);
    const tree0 = sumCpu(tree);
    await new Promise((r) => setTimeout(r, SECONDS * 1000));
    const secs = (performance.now() - t0) / 1000;
    return { cpu: (100 * (sumCpu(web) - cpu0)) / secs, treeCpu: (100 * (sumCpu(tree) - tree0)) / secs };
  } finally {
    proc.kill('SIGTERM');
    await exited;
    rmSync(dir, { recursive: true, force: true });
  }
}

// What made each frame drawn in the next few seconds look different from the
// one on screen: every part that differed, counted over the frames.
const REASONS = `
  const d = globalThis.__pomuDesk;
  const out = { frames: 0 };
  d.explainRedraws = true;
  let last = d.renders;
  let lastSprites = d.spriteFrames;
  const t0 = performance.now();
  while (performance.now() - t0 < 6000) {
    await new Promise((r) => setTimeout(r, 16));
    if (d.renders !== last) {
      last = d.renders;
      out.frames++;
      const rate = 'at ' + d.rate + ' frames/s';
      out[rate] = (out[rate] ?? 0) + 1;
      if (d.spriteFrames !== lastSprites) {
        lastSprites = d.spriteFrames;
        out['sprites only'] = (out['sprites only'] ?? 0) + 1;
        continue;
      }
      out.drawMs = (out.drawMs ?? 0) + d.renderMs;
      out.whole = (out.whole ?? 0) + 1;
      for (const why of (d.redrawReason || 'due').split('; ')) out[why] = (out[why] ?? 0) + 1;
    }
  }
  d.explainRedraws = false;
  return out;`;

function reasons(counts: Record<string, number>): string {
  const { frames = 0, drawMs = 0, whole = 0, ...parts } = counts;
  const head = `${frames} frames, ${whole} drawn whole in ${(drawMs / Math.max(1, whole)).toFixed(1)} ms each in the page; `;
  return head + Object.entries(parts)
    .sort((a, b) => b[1] - a[1])
    .map(([why, n]) => `${why} ${n}`)
    .join(', ');
}

async function main(): Promise<void> {
  if (!existsSync(program)) {
    console.error('step-host bench: the test build is needed (make build-test)');
    process.exit(1);
  }
  const desk = await startDesktop({ strut: 48 });
  let walking: Figures | undefined;
  let settled: Figures | undefined;
  let asleep: Figures | undefined;
  try {
    const host = await startHost(desk, undefined, program, programEnv());
    try {
      desk.xdotool('mousemove', String(desk.width - 5), '5');
      await petDrawn(host);
      const web = descendants(host.proc.pid!, /WebKitWebProces/);
      const tree = processTree(host.proc.pid!);
      // The pet runs all day: what each state costs is what it costs once the
      // engine has compiled the code it runs. Its first visit to a state
      // compiles the rest (about 10 ms/s on the compiler's thread for the
      // first minute, and slower code on the page meanwhile), once per run.
      for (const setUp of [WALK, SETTLED, SLEEP]) {
        await host.evaluate('main', setUp);
        await new Promise((r) => setTimeout(r, WARM_SECONDS * 1000));
      }
      walking = await measure(host, web, tree, WALK);
      settled = await measure(host, web, tree, SETTLED);
      const settledWhy = await host.evaluate<Record<string, number>>('main', REASONS);
      asleep = await measure(host, web, tree, SLEEP);
      const asleepWhy = await host.evaluate<Record<string, number>>('main', REASONS);
      report('step-host-walking-cpu', walking.cpu, '%core', 8);
      report('step-host-asleep-cpu', asleep.cpu, '%core', 1);
      // A calm pet runs 5 to 12 steps a second.
      report('step-host-asleep-steps', asleep.steps, 'steps/s', 12);
      // Frames actually drawn: a due frame that would show nothing new is skipped.
      report('desk-settled-frames-drawn', settled.fps, 'frames/s', 4);
      report('desk-asleep-frames-drawn', asleep.fps, 'frames/s', 2);
      console.log(`step-host: settled ${settled.steps.toFixed(1)} steps/s; drawn for: ${reasons(settledWhy)}`);
      console.log(`step-host: asleep ${asleep.steps.toFixed(1)} steps/s; drawn for: ${reasons(asleepWhy)}`);
      console.log(`step-host: walking ${walking.fps.toFixed(1)} frames/s ${walking.steps.toFixed(1)} steps/s; asleep ${asleep.fps.toFixed(1)} frames/s`);
      console.log(
        `step-host: frames that drew only sprites again over the pet's picture: settled ${settled.spriteFps.toFixed(1)}/s, asleep ${asleep.spriteFps.toFixed(1)}/s`,
      );
    } finally {
      await host.stop();
    }
    // The floor replays each state's frames with the pet gone, on the same desktop.
    for (const [name, pet] of [
      ['settled', settled],
      ['asleep', asleep],
      ['walking', walking],
    ] as const) {
      if (!pet) continue;
      const f = await floor(desk, pet.plan);
      report(`desk-${name}-cpu-vs-floor`, pet.treeCpu / Math.max(0.01, f.treeCpu), 'x', 1.25);
      console.log(
        `step-host: ${name}: pet ${pet.treeCpu.toFixed(1)} %core (web ${pet.cpu.toFixed(1)}), ` +
          `floor at the same ${pet.steps.toFixed(1)} steps/s and ${pet.fps.toFixed(1)} frames/s ${f.treeCpu.toFixed(1)} %core (web ${f.cpu.toFixed(1)})`,
      );
    }
  } finally {
    await desk.stop();
  }
}

main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
