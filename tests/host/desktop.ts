// A private X desktop for one host test file: Xvfb on a free display number,
// openbox as the window manager and xcompmgr for transparency.
import { type ChildProcess, execFile, spawn } from 'node:child_process';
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

async function stopAll(procs: ChildProcess[]): Promise<void> {
  // Clients first, the X server last, each gone before the next desktop starts.
  for (const p of [...procs].reverse()) {
    if (p.exitCode !== null || p.signalCode !== null) continue;
    const gone = new Promise((r) => p.once('exit', r));
    p.kill('SIGTERM');
    const late = setTimeout(() => p.kill('SIGKILL'), 3000);
    await gone;
    clearTimeout(late);
  }
}

export async function startDesktop(): Promise<Desktop> {
  const procs: ChildProcess[] = [];
  try {
    // Xvfb picks a free display number itself and tells it on fd 3.
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    procs.push(xvfb);
    let told = '';
    xvfb.stdio[3]!.on('data', (chunk: Buffer) => (told += chunk.toString()));
    // Written once the server accepts clients.
    const number = await waitFor('Xvfb display number', () => (told.includes('\n') ? told.trim() : undefined));
    const display = `:${number}`;
    const env = { ...process.env, DISPLAY: display };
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
      stop: () => stopAll(procs),
    };
  } catch (err) {
    // A desktop that did not come up leaves nothing running.
    await stopAll(procs);
    throw err;
  }
}
