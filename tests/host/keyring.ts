// A Secret Service for host tests: a private session bus with an unlocked
// gnome-keyring on it, never the developer's own. A host started with `env`
// keeps its master key there.
import { type ChildProcess, execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { waitFor } from './desktop';

export interface Keyring {
  /** What a host needs in its environment to reach the keyring. */
  env: NodeJS.ProcessEnv;
  stop(): void;
}

export async function startKeyring(): Promise<Keyring> {
  const dir = mkdtempSync(join(tmpdir(), 'pomu-keyring-'));
  const children: ChildProcess[] = [];
  const stop = () => {
    for (const c of children.reverse()) c.kill();
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    mkdirSync(join(dir, 'run'), { mode: 0o700 });
    const base = { PATH: process.env.PATH, HOME: dir, XDG_DATA_HOME: join(dir, 'data'), XDG_RUNTIME_DIR: join(dir, 'run') };
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env: base, stdio: ['ignore', 'pipe', 'ignore'] });
    children.push(bus);
    let address = '';
    bus.stdout!.on('data', (b: Buffer) => (address += b.toString()));
    await waitFor('the session bus', () => address.includes('\n'), 5000);
    const env = { ...base, DBUS_SESSION_BUS_ADDRESS: address.trim() };
    const daemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], { env, stdio: ['pipe', 'ignore', 'ignore'] });
    children.push(daemon);
    daemon.stdin!.end('test');
    const owned = () =>
      execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.secrets'], {
        env,
        encoding: 'utf8',
      }).includes('true');
    await waitFor('the Secret Service', owned, 10_000);
    return { env: { DBUS_SESSION_BUS_ADDRESS: env.DBUS_SESSION_BUS_ADDRESS }, stop };
  } catch (err) {
    stop();
    throw err;
  }
}
