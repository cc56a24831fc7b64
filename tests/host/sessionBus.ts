// A private session bus in a folder of its own, for host tests that need a
// D-Bus service (the accessibility bus, a Secret Service) without reaching
// the developer's own. What the test starts on it is ended with it.
import { type ChildProcess, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { waitFor } from './desktop';

export interface SessionBus {
  /** The bus's own home folder. */
  dir: string;
  /** PATH, HOME, XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS for programs on this bus. */
  env: NodeJS.ProcessEnv;
  /** Ends `child` with the bus. */
  track(child: ChildProcess): ChildProcess;
  /** Ends everything tracked, newest first, then the bus, and removes the folder. */
  stop(): void;
}

export async function startSessionBus(prefix: string): Promise<SessionBus> {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  const children: ChildProcess[] = [];
  const stop = () => {
    for (const c of children.reverse()) c.kill();
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    mkdirSync(join(dir, 'run'), { mode: 0o700 });
    const base = { PATH: process.env.PATH, HOME: dir, XDG_RUNTIME_DIR: join(dir, 'run') };
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env: base, stdio: ['ignore', 'pipe', 'ignore'] });
    children.push(bus);
    let address = '';
    bus.stdout!.on('data', (b: Buffer) => (address += b.toString()));
    await waitFor('the session bus', () => address.includes('\n'), 5000);
    return {
      dir,
      env: { ...base, DBUS_SESSION_BUS_ADDRESS: address.trim() },
      track(child) {
        children.push(child);
        return child;
      },
      stop,
    };
  } catch (err) {
    stop();
    throw err;
  }
}
