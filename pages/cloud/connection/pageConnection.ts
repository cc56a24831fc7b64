// The pet window's entry to the cloud pair's connection: the archive sync
// loop on this page's devices, archive, timers and WebSocket, kicked by the
// change signal from the other window, with the link status record kept.
// The pair link starts it when the pair descriptor becomes a cloud pair.
import { STORAGE_KEYS, pageStorage, systemClock, systemRandom } from '../../shared';
import { pageArchive, type PartnerRules } from '../archive';
import { pageDevices } from '../devices';
import { writeLinkStatus, type LinkStatus } from './linkStatus';
import { sendLiveMessage } from './liveMessage';
import { systemTimers, type KeeperEnvironment, type SocketLike } from './socketKeeper';
import { startSyncLoop, type CloudParts, type LoopCallbacks, type SyncLoop } from './syncLoop';

export interface PetWindowCloud extends SyncLoop {
  /** Sends a message as a live message (see `sendLiveMessage`). */
  sendLive(message: unknown, durable: boolean): Promise<boolean>;
}

/** The page's online, offline and wake-up events for the socket keeper. */
function pageEvents(events: { online(): void; offline(): void; wake(): void }): () => void {
  const bindings: [EventTarget, string, () => void][] = [
    [window, 'online', events.online],
    [window, 'offline', events.offline],
    [window, 'pageshow', events.wake],
    [window, 'focus', events.wake],
    [document, 'visibilitychange', events.wake],
  ];
  for (const [target, name, fn] of bindings) target.addEventListener(name, fn);
  return () => {
    for (const [target, name, fn] of bindings) target.removeEventListener(name, fn);
  };
}

export const pageKeeperEnvironment = (): KeeperEnvironment => ({
  clock: systemClock,
  timers: systemTimers,
  random: systemRandom,
  // The keeper sets and reads only the handler members it declares (the DOM types them with its own event classes).
  socket: (url, protocols) => new WebSocket(url, protocols) as unknown as SocketLike,
  platformOnline: () => navigator.onLine,
  hidden: () => document.hidden,
  listen: pageEvents,
});

/**
 * Starts the cloud pair's connection in the pet window, on the page's own
 * devices and an archive that files by the partner side's `rules`, unless
 * `parts` names others. The callbacks'
 * `onStatus` and `onPeer` are optional here: the link status record
 * "nibbo.link" is written on every change either way.
 */
export function startPetWindowCloud(
  callbacks: Pick<LoopCallbacks, 'onMessage'> & Partial<LoopCallbacks>,
  options: { want?: boolean } & ({ parts: CloudParts } | { rules: PartnerRules }),
): PetWindowCloud {
  const parts: CloudParts =
    'parts' in options ? options.parts : { devices: pageDevices(), archive: pageArchive(options.rules), store: pageStorage() };
  const store = parts.store;
  // A record left by an earlier page says nothing about this one's socket.
  const link: LinkStatus = { state: 'off', peer: false };
  writeLinkStatus(store, link);
  const report = (change: Partial<LinkStatus>) => {
    Object.assign(link, change);
    if (link.state !== 'on') link.peer = false;
    writeLinkStatus(store, link);
  };
  const loop = startSyncLoop(parts, pageKeeperEnvironment(), {
    ...callbacks,
    onStatus: (state) => {
      report({ state });
      callbacks.onStatus?.(state);
    },
    onPeer: (peer) => {
      report({ peer });
      callbacks.onPeer?.(peer);
    },
    onPaired: () => callbacks.onPaired?.(),
  }, options.want === undefined ? {} : { want: options.want });
  const onStorage = (e: StorageEvent) => {
    if (e.key === STORAGE_KEYS.cloudChanged) loop.kick();
  };
  window.addEventListener('storage', onStorage);
  return {
    ...loop,
    close() {
      window.removeEventListener('storage', onStorage);
      loop.close();
    },
    sendLive: (message, durable) => sendLiveMessage(parts, message, durable),
  };
}
