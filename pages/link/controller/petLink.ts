// The pet window's pair link on the page: the pair descriptor read from the
// profile pointer or the legacy pair record, a cloud pair's archive sync
// loop on this page's devices and archive, a legacy room on the page's
// WebSocket, the host's secret keeping, "nibbo.link" written on every
// report, and the storage changes the other window makes (the outbox, the
// change signal, pausing, a new pair, a wipe).
import {
  activePointer, createSocketKeeper, hostLocalSecret, pageArchive, pageDevices, pageKeeperEnvironment, sendLiveMessage, startSyncLoop, systemTimers,
  writeChangeSignal, writeLinkStatus, type CloudParts, type SocketLike,
} from '../../cloud';
import { STORAGE_KEYS, hostBridge, loadJson, type StorageLike } from '../../shared';
import { MESSAGE_RULES, type Message } from '../kinds';
import {
  PairLink, storedLegacyPair, type CloudCallbacks, type CloudLoop, type Keeper, type KeeperHandlers, type PairDescriptor, type RoomSocket,
} from '../pairLink';
import type { ControllerLink } from './partnerController';

export interface PetLinkOptions {
  store: StorageLike | null;
  /** Files a received message; a throw leaves it to come again. */
  receive(message: Message, id: string | undefined, old: boolean, options: { savedInHistory?: boolean }): unknown;
  /** The cloud pair's devices and archive (the page's own unless a test hands in others). */
  cloud?: () => CloudParts | null;
}

export interface PetLink extends ControllerLink {
  /** The pair changed or delivery was paused or resumed: the link takes the pair as stored now. */
  refresh(): void;
  close(): void;
}

/** The page's own cloud parts, made once there is a profile pointer to follow; null where IndexedDB is missing. */
function pageCloudParts(store: StorageLike | null): () => CloudParts | null {
  let parts: CloudParts | null = null;
  return () => {
    if (parts) return parts;
    if (loadJson(STORAGE_KEYS.cloudProfile, null, store) === null) return null;
    try {
      parts = { devices: pageDevices(), archive: pageArchive(MESSAGE_RULES), store };
    } catch {
      return null;
    }
    return parts;
  };
}

/** The pair the link is given: none while paused, else the cloud pair, else a legacy pair that counts. */
export function readPairDescriptor(store: StorageLike | null, parts: CloudParts | null, inDesktop: boolean): PairDescriptor | null {
  if (loadJson(STORAGE_KEYS.pairPaused, false, store) === true) return null;
  const pointer = parts ? activePointer(parts) : null;
  if (pointer) return { cloud: true, room: pointer.pair, role: pointer.role ?? 'a', connected: pointer.connected };
  return storedLegacyPair(store, inDesktop);
}

/** A socket keeper for the legacy room: the page's own keeper, its sockets seen as the room sees them. */
function roomKeeper(h: KeeperHandlers): Keeper {
  const rooms = new WeakMap<SocketLike, RoomSocket>();
  const room = (s: SocketLike): RoomSocket => {
    let r = rooms.get(s);
    if (!r) {
      r = { send: (text) => s.send(text), isOpen: () => s.readyState === 1 };
      rooms.set(s, r);
    }
    return r;
  };
  const keeper = createSocketKeeper(pageKeeperEnvironment(), {
    address: async () => [await h.address(), []],
    connecting: () => h.connecting(),
    opened: (s) => h.opened(room(s)),
    disconnected: () => h.disconnected(),
    message: (text, s) => h.message(text, room(s)),
    pulse: () => h.pulse(),
  });
  return { stop: () => keeper.close(), reconnect: () => keeper.reconnect() };
}

function connectOnce(address: string): Promise<RoomSocket & { close(code: number): void }> {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(address);
    ws.onopen = () => resolve({ send: (t) => ws.send(t), isOpen: () => ws.readyState === WebSocket.OPEN, close: (c) => ws.close(c) });
    ws.onerror = () => reject(new Error('The relay could not be reached.'));
  });
}

/** The cloud pair's archive sync loop, as the pair link drives it. */
function cloudLoop(parts: CloudParts, cb: CloudCallbacks): CloudLoop {
  let state: 'off' | 'connecting' | 'on' = 'off';
  let peer = false;
  const report = () => cb.onStatus(state, state === 'on' && peer);
  const loop = startSyncLoop(parts, pageKeeperEnvironment(), {
    onMessage: (m, id, old, options) => cb.onMessage(m, id, old, options),
    onStatus: (s) => {
      state = s;
      if (s !== 'on') peer = false;
      report();
    },
    onPeer: (p) => {
      peer = p;
      report();
    },
    onPaired: () => cb.onPaired(),
  });
  return {
    setWant: (want) => loop.setWant(want),
    kick: () => loop.kick(),
    reconnect: () => loop.reconnect(),
    stop: () => loop.close(),
    live: (message) => sendLiveMessage(parts, message, false),
  };
}

export function startPetLink(o: PetLinkOptions): PetLink {
  const { store } = o;
  const bridge = hostBridge();
  const cloud = o.cloud ?? pageCloudParts(store);
  const link = new PairLink({
    store,
    clock: { now: () => Date.now() },
    timers: systemTimers,
    secrets: bridge ? hostLocalSecret(bridge) : null,
    autoConnect: true,
    onMessage: (m, id, old, options) => o.receive(m, id, old, options),
    onStatus: (state, peer) => writeLinkStatus(store, { state, peer }),
    startCloud: (cb) => {
      const parts = cloud();
      if (!parts) throw new Error('No cloud pair on this page.');
      return cloudLoop(parts, cb);
    },
    queueCloud: (message) => {
      const queued = cloud()?.archive.queue(message) ?? false;
      if (queued) writeChangeSignal(store);
      return queued;
    },
    keeper: roomKeeper,
    connectOnce,
  });
  // A record left by an earlier page says nothing about this one's socket.
  writeLinkStatus(store, { state: 'off', peer: false });
  let current: PairDescriptor | null = null;
  const refresh = () => {
    current = readPairDescriptor(store, cloud(), bridge !== null);
    link.setPair(current);
  };
  const onStorage = (e: StorageEvent) => {
    if (store && e.storageArea && e.storageArea !== (store as unknown)) return;
    switch (e.key) {
      case STORAGE_KEYS.outbox:
      case STORAGE_KEYS.cloudChanged:
        link.flush();
        return;
      case STORAGE_KEYS.pairPaused:
      case STORAGE_KEYS.pair:
      case STORAGE_KEYS.cloudProfile:
        refresh();
        return;
      case STORAGE_KEYS.wipe:
        if (e.newValue) void link.wipe();
        return;
      default:
    }
  };
  window.addEventListener('storage', onStorage);
  refresh();
  void link.wipe();
  return {
    get state() {
      return link.state;
    },
    get peer() {
      return link.peer;
    },
    get paired() {
      return link.paired;
    },
    pair: () => current,
    send: (m, durable) => link.send(m, durable),
    reconnect: () => link.reconnect(),
    refresh,
    close() {
      window.removeEventListener('storage', onStorage);
      link.setPair(null);
    },
  };
}
