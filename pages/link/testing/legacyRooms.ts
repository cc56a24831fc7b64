// Two sides of a legacy pair on the real relay in workerd: each side's own
// storage, a LegacyRoom on a ws socket, the messages it filed, and a
// reconnect that opens a fresh socket.
import { WebSocket } from '../../../relay/test/ws';
import { MemoryStorage } from '../../../tests/support';
import type { Clock, PairRole } from '../../shared';
import type { Message } from '../kinds';
import { deriveLegacyKeys, LegacyRoom, roomAddress, type Keeper, type KeeperHandlers, type RoomSocket } from '../pairLink';

export interface Side {
  role: PairRole;
  store: MemoryStorage;
  room: LegacyRoom;
  filed: Message[];
  /** Sockets opened so far. */
  opens: number;
  connect(): Promise<void>;
  close(): Promise<void>;
  /** Frames this side sent, as text. */
  sentFrames: string[];
}

export const timers = { set: (fn: () => void, ms: number) => setTimeout(fn, ms), clear: (h: unknown) => clearTimeout(h as NodeJS.Timeout) };

export async function legacySide(relayUrl: string, secret: string, role: PairRole, o: { clock?: Clock; store?: MemoryStorage; file?: (m: Message) => unknown } = {}): Promise<Side> {
  const keys = await deriveLegacyKeys(secret, role);
  const store = o.store ?? new MemoryStorage();
  const filed: Message[] = [];
  let ws: WebSocket | null = null;
  const sentFrames: string[] = [];
  const side: Side = {
    role,
    store,
    filed,
    opens: 0,
    sentFrames,
    room: new LegacyRoom({
      store,
      keys,
      role,
      clock: o.clock ?? { now: () => Date.now() },
      timers,
      onMessage: async (m) => {
        await o.file?.(m);
        filed.push(m);
      },
      onPeer: () => undefined,
      reconnect: () => void side.connect(),
      active: () => true,
    }),
    async connect() {
      await side.close();
      const socket = new WebSocket(roomAddress(relayUrl, keys.room, role), { headers: { origin: 'nibbo://app' } });
      const wrapped: RoomSocket = {
        send: (text) => {
          sentFrames.push(text);
          socket.send(text);
        },
        isOpen: () => socket.readyState === WebSocket.OPEN,
      };
      ws = socket;
      socket.on('message', (data) => void side.room.receive(data.toString(), wrapped));
      socket.on('close', () => {
        if (ws === socket) side.room.disconnected();
      });
      await new Promise<void>((resolve, reject) => {
        socket.once('open', () => resolve());
        socket.once('error', reject);
      });
      side.opens++;
      side.room.opened(wrapped);
    },
    async close() {
      const old = ws;
      ws = null;
      if (!old || old.readyState === WebSocket.CLOSED) return;
      side.room.disconnected();
      await new Promise<void>((resolve) => {
        old.once('close', () => resolve());
        old.close(1000);
      });
    },
  };
  return side;
}

/** Waits until `check` holds, polling. */
export async function until(check: () => boolean, what: string, ms = 10_000): Promise<void> {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

/** A socket keeper on ws sockets: opens at once, reopens on `reconnect`; no timed retries. */
export function nodeKeeper(h: KeeperHandlers): Keeper {
  let socket: WebSocket | null = null;
  let stopped = false;
  const open = async () => {
    h.connecting();
    const address = await h.address();
    if (stopped) return;
    const ws = new WebSocket(address, { headers: { origin: 'nibbo://app' } });
    socket = ws;
    const wrapped: RoomSocket = { send: (t) => ws.send(t), isOpen: () => ws.readyState === WebSocket.OPEN };
    ws.on('message', (data) => h.message(data.toString(), wrapped));
    ws.on('close', () => {
      if (socket === ws) h.disconnected();
    });
    ws.on('open', () => h.opened(wrapped));
    ws.on('error', () => undefined);
  };
  void open();
  return {
    stop() {
      stopped = true;
      const ws = socket;
      socket = null;
      ws?.close(1000);
    },
    reconnect() {
      const ws = socket;
      socket = null;
      ws?.close(1000);
      if (ws) h.disconnected();
      void open();
    },
  };
}

export async function connectOnce(address: string): Promise<RoomSocket & { close(code: number): void }> {
  const ws = new WebSocket(address, { headers: { origin: 'nibbo://app' } });
  await new Promise<void>((resolve, reject) => {
    ws.once('open', () => resolve());
    ws.once('error', reject);
  });
  return { send: (t) => ws.send(t), isOpen: () => ws.readyState === WebSocket.OPEN, close: (c) => ws.close(c) };
}
