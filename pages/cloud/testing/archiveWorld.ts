// Computers with an archive, for tests through the real relay: each
// computer of the cloud world gets the archive its devices join and leave
// through, and its own clock for the times its events carry.
import type { Clock } from '../../shared';
import { Archive, type PartnerRules } from '../archive';
import type { ArchiveSeam, PairProfile } from '../devices';
import { messageRules } from '../../link/kinds';
import type { CloudWorld, Computer } from './cloudWorld';

export interface ArchiveComputer extends Computer {
  archive: Archive;
  /** The computer's trusted profile. */
  profile(): Promise<PairProfile>;
}

export interface ComputerOptions {
  host?: boolean;
  clock?: Clock;
  rules?: PartnerRules;
}

export async function archiveComputer(world: CloudWorld, email: string, o: ComputerOptions = {}): Promise<ArchiveComputer> {
  let archive: Archive | null = null;
  const seam: ArchiveSeam = {
    keep: (p) => archive!.keep(p),
    restore: (p) => archive!.restore(p),
    forget: (s) => archive!.forget(s),
  };
  const c = await world.computer(email, { archive: seam, ...(o.host === undefined ? {} : { host: o.host }) });
  archive = new Archive({ account: c.account, relay: c.devices.relay, db: c.db, store: c.store, locks: null, ...(o.clock ? { clock: o.clock } : {}), rules: o.rules ?? messageRules(o.clock) });
  return Object.assign(c, { archive, profile: async () => (await c.devices.profile())! });
}

let serial = 0;
export const address = (name: string): string => `${name}${++serial}.${Math.random().toString(36).slice(2, 8)}@example.test`;

/** A invites B and B accepts; both end trusted, A keeping its pet and B restoring (there is nothing to restore). */
export async function pairedComputers(world: CloudWorld, o: { a?: ComputerOptions; b?: ComputerOptions } = {}) {
  const aEmail = address('a');
  const bEmail = address('b');
  const a = await archiveComputer(world, aEmail, o.a);
  const b = await archiveComputer(world, bEmail, o.b);
  await a.devices.sendConnectionRequest(bEmail);
  const incoming = (await b.devices.connectionState()).remote.incoming!;
  await b.devices.acceptConnectionRequest(incoming[0]!.id);
  await a.devices.refreshConnection();
  await b.devices.refreshConnection();
  await a.devices.refreshConnection();
  // Plain check rather than vitest's expect: benchmarks pair computers outside the test runner too.
  if (!(await b.profile()).trusted) throw new Error('the partner did not become trusted');
  return { a, b, aEmail, bEmail };
}

/** The message `p` fails with; the test fails when it does not. */
export async function failure(p: Promise<unknown>): Promise<string> {
  try {
    await p;
  } catch (e) {
    return (e as Error).message;
  }
  throw new Error('it did not fail');
}
