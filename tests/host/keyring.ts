// A Secret Service for host tests: an unlocked gnome-keyring on a private
// session bus, never the developer's own. A host started with `env` keeps its
// master key there.
import { execFileSync, spawn } from 'node:child_process';
import { join } from 'node:path';
import { waitFor } from './desktop';
import { startSessionBus } from './sessionBus';

export interface Keyring {
  /** What a host needs in its environment to reach the keyring. */
  env: NodeJS.ProcessEnv;
  stop(): void;
}

export async function startKeyring(): Promise<Keyring> {
  const bus = await startSessionBus('pomu-keyring-');
  try {
    const env: NodeJS.ProcessEnv = { ...bus.env, XDG_DATA_HOME: join(bus.dir, 'data') };
    const daemon = bus.track(spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], { env, stdio: ['pipe', 'ignore', 'ignore'] }));
    daemon.stdin!.end('test');
    const owned = () =>
      execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.secrets'], {
        env,
        encoding: 'utf8',
      }).includes('true');
    await waitFor('the Secret Service', owned, 10_000);
    return { env: { DBUS_SESSION_BUS_ADDRESS: env.DBUS_SESSION_BUS_ADDRESS }, stop: bus.stop };
  } catch (err) {
    bus.stop();
    throw err;
  }
}
