// The archive sync loop of a test computer, run in Node against the real
// relay: the system clock and timers, sockets through `ws` with the page's
// Origin, and a record of what the loop reported to the pet window.
import { browserSocket } from '../../../relay/test/client';
import { systemClock } from '../../shared';
import {
  normaliseLinkStatus, readLinkStatus, sendLiveMessage, startSyncLoop, systemTimers, writeLinkStatus,
  type KeeperEnvironment, type LinkStatus, type SocketLike, type SyncLoop,
} from '../connection';
import type { ArchiveComputer } from './archiveWorld';

export const nodeKeeperEnvironment = (): KeeperEnvironment => ({
  clock: systemClock,
  timers: systemTimers,
  random: Math.random,
  // ws has the browser's handler members; its types name its own event classes.
  socket: (url, protocols) => browserSocket(url, protocols) as unknown as SocketLike,
  platformOnline: () => true,
  hidden: () => false,
});

export interface Received {
  message: Record<string, unknown>;
  id: string;
  savedInHistory: boolean;
}

export interface RunningLoop extends SyncLoop {
  received: Received[];
  /** Each report of the link status, with its time. */
  reports: { at: number; status: LinkStatus }[];
  paired: number;
  /** The link status record as the pet window keeps it in the computer's storage. */
  link(): LinkStatus;
  sendLive(message: unknown, durable: boolean): Promise<boolean>;
}

export function runLoop(c: ArchiveComputer, o: { want?: boolean; env?: KeeperEnvironment } = {}): RunningLoop {
  const parts = { devices: c.devices, archive: c.archive, store: c.store };
  const received: Received[] = [];
  const reports: RunningLoop['reports'] = [];
  const report = (change: Partial<LinkStatus>) => {
    const status = normaliseLinkStatus({ ...readLinkStatus(c.store), ...change });
    writeLinkStatus(c.store, status);
    reports.push({ at: Date.now(), status });
  };
  const loop = startSyncLoop(parts, o.env ?? nodeKeeperEnvironment(), {
    onMessage: (message, id, _old, options) => void received.push({ message, id, savedInHistory: options.savedInHistory }),
    onStatus: (s) => report({ state: s }),
    onPeer: (peer) => report({ peer }),
    onPaired: () => void run.paired++,
  }, { want: o.want ?? true });
  const run: RunningLoop = {
    ...loop,
    received,
    reports,
    paired: 0,
    link: () => readLinkStatus(c.store),
    sendLive: (message, durable) => sendLiveMessage(parts, message, durable),
  };
  return run;
}
