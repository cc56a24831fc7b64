// The living pet on the real program under Xvfb (llvmpipe, no GPU), 60 s in
// each of two states with the cursor parked far away: walking up and down its
// range, and asleep. Figures: the web process's CPU (% of one core) against
// the budgets, steps per second asleep, and the frame rates for reference. POMU_PROGRAM picks
// another test build.
import { existsSync } from 'node:fs';
import { report } from './report';
import { startDesktop, waitFor } from '../tests/host/desktop';
import { cpuSeconds, descendants, hostBinary, startHost, type Host } from '../tests/host/host';

const SECONDS = 60;
const program = process.env['POMU_PROGRAM'] ?? hostBinary;

async function measure(host: Host, web: number[], setUp: string): Promise<{ cpu: number; fps: number; steps: number }> {
  await host.evaluate('main', setUp);
  // Let the new state take hold (the nap's lying down, the first strides).
  await new Promise((r) => setTimeout(r, 4000));
  const read = () =>
    host.evaluate<{ renders: number; steps: number; at: number }>(
      'main',
      'const d = globalThis.__pomuDesk; return { renders: d.renders, steps: d.steps, at: performance.now() };',
    );
  const cpu0 = web.reduce((s, p) => s + cpuSeconds(p), 0);
  const a = await read();
  await new Promise((r) => setTimeout(r, SECONDS * 1000));
  const b = await read();
  const cpu1 = web.reduce((s, p) => s + cpuSeconds(p), 0);
  const secs = (b.at - a.at) / 1000;
  return { cpu: (100 * (cpu1 - cpu0)) / secs, fps: (b.renders - a.renders) / secs, steps: (b.steps - a.steps) / secs };
}

// Keeps the pet walking from end to end, with no scenes in between.
const WALK = `
  const d = globalThis.__pomuDesk;
  const b = d.behaviour;
  b.life.stop();
  globalThis.__stepBenchWalk = setInterval(() => {
    b.life.stop();
    if (b.state.walk === 0) {
      const w = d.placement.where();
      b.state.pace = 60;
      b.state.walk = (w.x > (w.lo + w.hi) / 2 ? w.lo - w.x : w.hi - w.x) * 0.95;
    }
  }, 100);
  return 0;`;

// Awake and idle where it stands: no scene, no walk.
const SETTLED = `
  clearInterval(globalThis.__stepBenchWalk);
  const b = globalThis.__pomuDesk.behaviour;
  b.life.stop();
  b.state.walk = 0;
  b.setAct('idle');
  return 0;`;

// What made each frame drawn in the next few seconds look different from the one on screen.
const REASONS = `
  const d = globalThis.__pomuDesk;
  const out = {};
  let last = d.renders;
  const t0 = performance.now();
  while (performance.now() - t0 < 6000) {
    await new Promise((r) => setTimeout(r, 16));
    if (d.renders !== last) {
      last = d.renders;
      const why = d.redrawReason || 'due';
      out[why] = (out[why] ?? 0) + 1;
    }
  }
  return out;`;

function reasons(counts: Record<string, number>): string {
  return Object.entries(counts)
    .sort((a, b) => b[1] - a[1])
    .map(([why, n]) => `${why} ${n}`)
    .join(', ');
}

const SLEEP = `
  clearInterval(globalThis.__stepBenchWalk);
  const b = globalThis.__pomuDesk.behaviour;
  b.state.walk = 0;
  b.sleep(1e9);
  return 0;`;

async function main(): Promise<void> {
  if (!existsSync(program)) {
    console.error('step-host bench: the test build is needed (make build-test)');
    process.exit(1);
  }
  const desk = await startDesktop({ strut: 48 });
  try {
    const host = await startHost(desk, undefined, program);
    try {
      desk.xdotool('mousemove', String(desk.width - 5), '5');
      await waitFor('the pet', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk ? globalThis.__pomuDesk.renders : 0;')) > 0, 30_000);
      const web = descendants(host.proc.pid!, /WebKitWebProces/);
      const walking = await measure(host, web, WALK);
      const settled = await measure(host, web, SETTLED);
      const settledWhy = await host.evaluate<Record<string, number>>('main', REASONS);
      const asleep = await measure(host, web, SLEEP);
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
    } finally {
      await host.stop();
    }
  } finally {
    await desk.stop();
  }
}

main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
