// The pet window on the real program under Xvfb (llvmpipe, no GPU):
// - desk-boot: program start to the pet first drawn, as a ratio to an empty
//   transparent web view window (build/pomu-empty-view) started the same way
//   in the same run, cold (first start on a fresh profile) and warm;
// - desk-idle-* / desk-asleep-*: a pet left alone with the cursor parked far
//   away, one minute awake and one asleep: frames drawn per second against
//   the frame-rate policy's settled (or asleep) rate, steps per second, and
//   the web process's CPU as a share of one core.
import { existsSync } from 'node:fs';
import { median, report } from './report';
import { startDesktop, waitFor, type Desktop } from '../tests/host/desktop';
import { cpuSeconds, descendants, emptyViewBinary as EMPTY_VIEW, hostBinary as POMU_TEST, petDrawn, startHost, startProgram, type Host } from '../tests/host/host';

const RUNS = 3;
const SETTLE_MS = 60_000;

/** One start of a program on a desktop: ms to its window mapped, or to the pet first drawn. */
async function startOnce(desk: Desktop, program: string, pet: boolean): Promise<number> {
  const t0 = Date.now();
  if (!pet) {
    const view = startProgram(desk, undefined, program);
    try {
      return await view.mapped();
    } finally {
      await view.stop();
    }
  }
  const host = await startHost(desk, undefined, program);
  try {
    let drawn = 0;
    await waitFor(
      'the pet to be drawn',
      async () => {
        drawn = await host.evaluate<number>('main', 'return globalThis.__pomuDesk ? globalThis.__pomuDesk.firstDrawnAt : 0;').catch(() => 0);
        return drawn > 0;
      },
      30_000,
    );
    return drawn - t0;
  } finally {
    await host.stop();
  }
}

/**
 * Each run on a fresh desktop and profile: a cold start (empty shader and
 * page caches, as on the first day) and a warm one (every later start).
 */
async function boots(): Promise<{ cold: number[]; warm: number[]; baseCold: number[]; baseWarm: number[] }> {
  const r = { cold: [] as number[], warm: [] as number[], baseCold: [] as number[], baseWarm: [] as number[] };
  for (let i = 0; i < RUNS; i++) {
    const desk = await startDesktop({ strut: 48 });
    try {
      r.baseCold.push(await startOnce(desk, EMPTY_VIEW, false));
      r.baseWarm.push(await startOnce(desk, EMPTY_VIEW, false));
      r.cold.push(await startOnce(desk, POMU_TEST, true));
      r.warm.push(await startOnce(desk, POMU_TEST, true));
    } finally {
      await desk.stop();
    }
  }
  return r;
}

interface Figures {
  fps: number;
  steps: number;
  cpu: number;
  budgetFps: number;
  /** Frames per second over the stretches the frame loop itself called settled. */
  settledFps: number;
  /** Share of the minute the pet was settled. */
  settledShare: number;
}

/**
 * Frames, steps and web-process CPU over one quiet minute. The frame loop's
 * flags are sampled every 100 ms as well: the idle gaze and blinks of the
 * behaviour make a resting pet briefly not calm, so the frames drawn over the
 * stretches it was settled show the policy's settled rate on its own.
 */
async function quietMinute(host: Host, web: number[]): Promise<Figures> {
  const read = () =>
    host.evaluate<{ renders: number; steps: number; at: number; budget: number; settled: boolean }>('main', `
      const d = globalThis.__pomuDesk;
      const c = d.cfg();
      const S = d.behaviour.state;
      const slow = d.renderer.software === true || d.renderer.simplified === true;
      const settled = Math.min(c.fps.awake, c.lite || S.pocket ? 5 : slow || S.far ? 6 : 8);
      const asleep = Math.min(c.fps.asleep, c.lite || S.pocket ? 5 : 6);
      return { renders: d.renders, steps: d.steps, at: performance.now(), budget: S.act === 'sleep' ? asleep : settled,
               settled: d.flags !== null && d.flags.settled };`);
  const cpu = () => web.reduce((s, p) => s + cpuSeconds(p), 0);
  const cpu0 = cpu();
  const a = await read();
  let prev = a;
  let settledMs = 0;
  let settledRenders = 0;
  const end = Date.now() + SETTLE_MS;
  while (Date.now() < end) {
    await new Promise((r) => setTimeout(r, 100));
    const next = await read();
    if (prev.settled && next.settled) {
      settledMs += next.at - prev.at;
      settledRenders += next.renders - prev.renders;
    }
    prev = next;
  }
  const b = prev;
  const cpu1 = cpu();
  const secs = (b.at - a.at) / 1000;
  return {
    fps: (b.renders - a.renders) / secs,
    steps: (b.steps - a.steps) / secs,
    cpu: (100 * (cpu1 - cpu0)) / secs,
    budgetFps: b.budget,
    settledFps: settledMs > 0 ? (1000 * settledRenders) / settledMs : 0,
    settledShare: settledMs / (b.at - a.at),
  };
}

/**
 * The pet left alone with the cursor parked far away: awake and idle (its own
 * scenes still play), settled (scenes held off, so nothing but breathing and
 * quirks moves), then asleep.
 */
async function settled(): Promise<{ idle: Figures; calm: Figures; asleep: Figures }> {
  const desk = await startDesktop({ strut: 48 });
  try {
    const host = await startHost(desk);
    try {
      desk.xdotool('mousemove', String(desk.width - 5), '5');
      await petDrawn(host);
      await new Promise((r) => setTimeout(r, 8000));
      const web = descendants(host.proc.pid!, /WebKitWebProces/);
      const idle = await quietMinute(host, web);
      await host.evaluate('main', `
        const b = globalThis.__pomuDesk.behaviour;
        b.life.stop();
        b.state.walk = 0;
        globalThis.__benchHold = setInterval(() => b.life.stop(), 100);
        return 0;`);
      await new Promise((r) => setTimeout(r, 3000));
      const calm = await quietMinute(host, web);
      await host.evaluate('main', 'clearInterval(globalThis.__benchHold); globalThis.__pomuDesk.behaviour.sleep(0); return 0;');
      await new Promise((r) => setTimeout(r, 3000));
      const asleep = await quietMinute(host, web);
      return { idle, calm, asleep };
    } finally {
      await host.stop();
    }
  } finally {
    await desk.stop();
  }
}

async function main(): Promise<void> {
  if (!existsSync(POMU_TEST) || !existsSync(EMPTY_VIEW)) {
    console.error('desk bench: build/pomu-test and build/pomu-empty-view are needed (make build-test)');
    process.exit(1);
  }
  const b = await boots();
  const baseWarm = median(b.baseWarm);
  const baseCold = median(b.baseCold);
  report('desk-boot-warm-ms', Math.round(median(b.warm)), 'ms', Math.round(1.5 * baseWarm));
  report('desk-boot-warm-ratio', median(b.warm) / baseWarm, 'x', 1.5);
  report('desk-boot-cold-ms', Math.round(median(b.cold)), 'ms', Math.round(1.5 * baseCold));
  report('desk-boot-cold-ratio', median(b.cold) / baseCold, 'x', 1.5);
  const s = await settled();
  report('desk-idle-fps', s.idle.fps, 'fps', s.idle.budgetFps);
  report('desk-idle-steps', s.idle.steps, 'steps/s', 12);
  report('desk-idle-cpu', s.idle.cpu, '%core', 2);
  report('desk-settled-fps', s.calm.fps, 'fps', s.calm.budgetFps);
  console.error(`settled for ${(100 * s.calm.settledShare).toFixed(0)} % of the minute`);
  report('desk-settled-fps-while-settled', s.calm.settledFps, 'fps', s.calm.budgetFps);
  report('desk-settled-cpu', s.calm.cpu, '%core', 2);
  report('desk-asleep-fps', s.asleep.fps, 'fps', s.asleep.budgetFps);
  report('desk-asleep-cpu', s.asleep.cpu, '%core', 1);
}

main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
