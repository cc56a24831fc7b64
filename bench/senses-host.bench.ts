// `sense` on the real program under Xvfb (openbox, a dock, an ordinary window
// in front and one to perch on) with a private PulseAudio server, called from
// the pet page through the bridge with every sense on, the pet asleep:
//   sense-round-trip-median   median of 1,000 calls (timed in batches of 10; the page's clock ticks in whole ms); budget 1 ms
//   sense-round-trip-p99      99th percentile of single calls; budget 3 ms
//   sense-cpu-ratio           CPU of the program (host and its web processes) with the pet asleep and all
//                             senses on, against the same with them off, in the same run; budget 1.1 ×
// Printed beside them: the bridge's own round trip (window.scale_factor), a
// worker command that does nothing, and the machine's load, which sets the tail.
import { existsSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import { median, percentile, report } from './report';
import { startDesktop, waitFor, type Desktop } from '../tests/host/desktop';
import { cpuSeconds, hostBinary, newProfile, processTree, petDrawn, startHost, type Host } from '../tests/host/host';
import { startSoundServer, type SoundServer } from '../tests/host/sound';

const CPU_SECONDS = 30;
const CPU_ROUNDS = 3;

// Single calls start on a tick of the page's whole-millisecond clock, so each
// sample is the call's time rounded down; the p99 is reported as that plus
// one tick, an upper bound.
const LOOP = (perch: number) => `
  const post = window.__hostTestPost;
  const args = { music: true, calls: true, windows: true, fullscreen: true, perch: ${perch} };
  const call = async (cmd, a) => {
    const r = JSON.parse(await post({ cmd, args: a }));
    if (!r.ok) throw new Error(r.error);
    return r.value;
  };
  for (let i = 0; i < 50; i++) await call('sense', args);
  const probe = await call('sense', args);
  const batch = async (cmd, a) => {
    const out = [];
    for (let b = 0; b < 100; b++) {
      const t0 = performance.now();
      for (let i = 0; i < 10; i++) await call(cmd, a);
      out.push((performance.now() - t0) / 10);
    }
    return out;
  };
  const batches = await batch('sense', args);
  const bridge = await batch('window.scale_factor', {});
  const singles = async (cmd, a) => {
    const out = [];
    for (let i = 0; i < 1000; i++) {
      const tick = performance.now();
      let t0 = tick;
      while (t0 === tick) t0 = performance.now();
      await call(cmd, a);
      out.push(Math.round(performance.now() - t0));
    }
    return out;
  };
  const single = await singles('sense', args);
  const bridgeSingle = await singles('window.scale_factor', {});
  return { probe, batches, bridge, single, bridgeSingle };`;

const SLEEP = `
  const b = globalThis.__pomuDesk.behaviour;
  b.life.stop();
  b.state.walk = 0;
  b.sleep(1e9);
  return 0;`;

const SENSES_OFF = `
  localStorage.setItem('nibbo.cfg', JSON.stringify({ senses: { music: false, dance: false, calls: false,
    windows: false, fullscreen: false, battery: false, clock: false } }));
  return 1;`;

async function petReady(host: Host): Promise<void> {
  await petDrawn(host);
}

/** CPU of the whole program, % of one core, over CPU_SECONDS with the pet asleep. */
async function programCpu(desk: Desktop, sound: SoundServer, home: string): Promise<number> {
  const host = await startHost(desk, home, hostBinary, sound.env);
  try {
    await petReady(host);
    await host.evaluate('main', SLEEP);
    await new Promise((r) => setTimeout(r, 4000));
    const pids = processTree(host.proc.pid!);
    const cpu = () => pids.reduce((s, p) => s + (() => { try { return cpuSeconds(p); } catch { return 0; } })(), 0);
    const c0 = cpu();
    const t0 = performance.now();
    await new Promise((r) => setTimeout(r, CPU_SECONDS * 1000));
    const secs = (performance.now() - t0) / 1000;
    return (100 * (cpu() - c0)) / secs;
  } finally {
    await host.stop();
  }
}

async function main(): Promise<void> {
  if (!existsSync(hostBinary)) {
    console.error('senses-host bench: the test build is needed (make build-test)');
    process.exit(1);
  }
  const desk = await startDesktop({ strut: 48 });
  const sound = await startSoundServer();
  try {
    desk.spawnClient('xmessage', '-title', 'bench-front', '-geometry', '500x300+80+120', 'bench-front');
    desk.spawnClient('xmessage', '-title', 'bench-perch', '-geometry', '600x300+500+300', 'bench-perch');
    const idOf = async (title: string) =>
      Number(await waitFor(title, async () => (await desk.x('xdotool', 'search', '--onlyvisible', '--name', `^${title}$`).catch(() => '')).trim().split('\n')[0] || undefined));
    const front = await idOf('bench-front');
    const perch = await idOf('bench-perch');
    await desk.x('xdotool', 'windowactivate', '--sync', String(front));

    const host = await startHost(desk, newProfile(), hostBinary, sound.env);
    try {
      await petReady(host);
      // Asleep, the pet draws few frames, so the page's own work seldom holds an answer up.
      await host.evaluate('main', SLEEP);
      await host.quietPage('main');
      const r = await host.evaluate<{ probe: { fg: { id: number } | null; perch: { id: number } | null; audio: number | null }; batches: number[]; bridge: number[]; single: number[]; bridgeSingle: number[] }>(
        'main',
        LOOP(perch),
      );
      if (r.probe.fg?.id !== front || r.probe.perch?.id !== perch || r.probe.audio === null) {
        throw new Error(`sense did not see the desktop: ${JSON.stringify(r.probe)}`);
      }
      report('sense-round-trip-median', median(r.batches), 'ms', 1);
      report('sense-round-trip-p99', percentile(r.single, 99) + 1, 'ms', 3);
      // The same loop with `sense` answering at once on its worker thread: the
      // bridge's share of a worker command.
      await host.slowWorkers(0);
      const idle = await host.evaluate<{ batches: number[] }>('main', LOOP(perch).replace(/const probe = await call\('sense', args\);/, 'const probe = null;'));
      console.log(
        `sense-host: bridge alone (window.scale_factor) median ${median(r.bridge).toFixed(3)} ms, ` +
          `a worker command that does nothing ${median(idle.batches).toFixed(3)} ms; ` +
          `single calls rounded down: sense median ${median(r.single)} ms, p99 ${percentile(r.single, 99)} ms, max ${Math.max(...r.single)} ms; ` +
          `window.scale_factor p99 ${percentile(r.bridgeSingle, 99)} ms, max ${Math.max(...r.bridgeSingle)} ms; ` +
          `machine load ${loadavg()[0]!.toFixed(1)} on ${availableParallelism()} CPUs`,
      );
    } finally {
      await host.stop();
    }

    // Two profiles: the default one (every sense on) and one with them off,
    // alternated so that drift on the machine falls on both.
    const on = newProfile();
    const off = newProfile();
    const seed = await startHost(desk, off, hostBinary, sound.env);
    try {
      await petReady(seed);
      await seed.evaluate('main', SENSES_OFF);
    } finally {
      await seed.stop();
    }
    const cpuOn: number[] = [];
    const cpuOff: number[] = [];
    for (let i = 0; i < CPU_ROUNDS; i++) {
      cpuOn.push(await programCpu(desk, sound, on));
      cpuOff.push(await programCpu(desk, sound, off));
    }
    const sumOn = cpuOn.reduce((a, b) => a + b, 0) / CPU_ROUNDS;
    const sumOff = cpuOff.reduce((a, b) => a + b, 0) / CPU_ROUNDS;
    report('sense-cpu-ratio', sumOn / sumOff, 'x', 1.1);
    console.log(
      `sense-host: program CPU with the pet asleep, senses on ${sumOn.toFixed(2)} %core (${cpuOn.map((c) => c.toFixed(2)).join(', ')}), ` +
        `off ${sumOff.toFixed(2)} %core (${cpuOff.map((c) => c.toFixed(2)).join(', ')})`,
    );
  } finally {
    await sound.stop();
    await desk.stop();
  }
}

main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
