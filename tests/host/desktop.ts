// A private X desktop for one host test file: Xvfb on a free display number,
// openbox as the window manager and xcompmgr for transparency.
import { type ChildProcess, execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { promisify } from 'node:util';

const run = promisify(execFile);

export interface Desktop {
  display: string;
  /** Runs an X client tool (xprop, xdotool, …) on this desktop; its stdout. */
  x(tool: string, ...args: string[]): Promise<string>;
  /** Starts an ordinary X client window that lives until stop(). */
  spawnClient(cmd: string, ...args: string[]): ChildProcess;
  stop(): Promise<void>;
}

export async function waitFor<T>(what: string, probe: () => Promise<T | undefined | null | false> | T | undefined | null | false, timeoutMs = 20_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const v = await probe();
      if (v) return v;
    } catch (err) {
      last = err;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ''}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

function freeDisplay(): number {
  for (let n = 90 + Math.floor(Math.random() * 400); ; n++) {
    if (!existsSync(`/tmp/.X${n}-lock`) && !existsSync(`/tmp/.X11-unix/X${n}`)) return n;
  }
}

export async function startDesktop(): Promise<Desktop> {
  const n = freeDisplay();
  const display = `:${n}`;
  const procs: ChildProcess[] = [];
  const env = { ...process.env, DISPLAY: display };
  procs.push(spawn('Xvfb', [display, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], { stdio: 'ignore' }));
  await waitFor('Xvfb', () => existsSync(`/tmp/.X11-unix/X${n}`));
  procs.push(spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' }));
  procs.push(spawn('xcompmgr', [], { env, stdio: 'ignore' }));
  const x = async (tool: string, ...args: string[]) => (await run(tool, args, { env })).stdout;
  // Openbox is up once it owns the EWMH check window.
  await waitFor('openbox', async () => (await x('xprop', '-root', '_NET_SUPPORTING_WM_CHECK')).includes('window id'));
  return {
    display,
    x,
    spawnClient(cmd, ...args) {
      const p = spawn(cmd, args, { env, stdio: 'ignore' });
      procs.push(p);
      return p;
    },
    async stop() {
      for (const p of procs.reverse()) p.kill('SIGTERM');
      await new Promise((r) => setTimeout(r, 100));
    },
  };
}
