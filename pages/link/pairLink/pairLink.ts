// The pet window's single doorway for partner messages. It holds the active
// pair (cloud or legacy), sends what the pet and the editor hand it, hands
// received messages to the filing, and reports its connection. The cloud
// pair's sync loop and the socket keeper are handed in (the relay
// connection builds them); so are timers and the host's secret keeping.
// DOM-free.
import { setStatusError, writeChangeSignal, type LocalSecret } from '../../cloud';
import type { Clock, StorageLike } from '../../shared';
import { isDurable, sendableMessage, type Message } from '../kinds';
import { takeWipeRequest } from './forget';
import { deriveLegacyKeys, type LegacyKeys } from './legacyKeys';
import { roomAddress, type CloudDescriptor, type LegacyPair, type PairDescriptor } from './legacyPair';
import { LegacyRoom, type RoomSocket, type Timers } from './legacyRoom';
import { legacySecret } from './legacySecret';
import { queueLegacy } from './outbox';

// The link status record's states (the connection's status record owns the record itself).
type LinkState = 'off' | 'connecting' | 'on';

/** The archive sync loop of a cloud pair, as the relay connection makes it. */
export interface CloudLoop {
  setWant(want: boolean): void;
  kick(): void;
  reconnect(): void;
  stop(): void;
  /** Sends a live message; whether the partner took it (a throw: the send failed). */
  live(message: Message): Promise<boolean>;
}

export interface CloudCallbacks {
  onStatus(state: LinkState, peer: boolean): void;
  onMessage(message: Message, id: string, old: boolean, options: { savedInHistory?: boolean }): unknown;
  /** A descriptor that was `connected` false is connected now. */
  onPaired(): void;
}

/** What a socket keeper tells its owner. */
export interface KeeperHandlers {
  address(): Promise<string>;
  connecting(): void;
  opened(socket: RoomSocket): void;
  disconnected(): void;
  message(text: unknown, socket: RoomSocket): void;
  pulse(): void;
}

export interface Keeper {
  stop(): void;
  reconnect(): void;
}

export interface PairLinkOptions {
  store: StorageLike | null;
  clock: Clock;
  timers: Timers;
  secrets: LocalSecret | null;
  autoConnect: boolean;
  onMessage(message: Message, id: string | undefined, old: boolean, options: { savedInHistory?: boolean }): unknown;
  onStatus(state: LinkState, peer: boolean): void;
  startCloud(callbacks: CloudCallbacks): CloudLoop;
  /** Queues a durable message for the archive; false when storage refused it. */
  queueCloud(message: Message): { id: string; at: number } | false;
  keeper(handlers: KeeperHandlers): Keeper;
  /** Opens a socket once (the wipe); resolves when open. */
  connectOnce(address: string): Promise<RoomSocket & { close(code: number): void }>;
}

export class PairLink {
  state: LinkState = 'off';
  peer = false;
  private pair: PairDescriptor | null = null;
  private want = false;
  private loop: CloudLoop | null = null;
  private keeperRun: Keeper | null = null;
  private room: LegacyRoom | null = null;
  private keys: Promise<LegacyKeys> | null = null;

  constructor(private readonly o: PairLinkOptions) {}

  get paired(): boolean {
    return !!this.pair && !(this.pair.cloud && this.pair.connected === false);
  }

  private report(state: LinkState, peer: boolean): void {
    this.state = state;
    this.peer = peer;
    this.o.onStatus(state, peer);
  }

  private stopAll(): void {
    this.loop?.stop();
    this.loop = null;
    this.keeperRun?.stop();
    this.keeperRun = null;
    this.room?.disconnected();
    this.room = null;
    this.report('off', false);
  }

  setPair(descriptor: PairDescriptor | null): void {
    if (JSON.stringify(descriptor) === JSON.stringify(this.pair)) return;
    this.stopAll();
    this.pair = descriptor;
    this.keys = null;
    if (this.o.autoConnect) this.want = this.paired;
    if (descriptor?.cloud) {
      const d: CloudDescriptor = descriptor;
      this.loop = this.o.startCloud({
        onStatus: (s, p) => this.report(s, p),
        onMessage: (m, id, old, opts) => this.o.onMessage(m, id, old, opts),
        onPaired: () => {
          if (this.pair !== d) return;
          this.pair = { ...d, connected: true };
          if (this.o.autoConnect) {
            this.want = true;
            this.loop?.setWant(true);
          }
        },
      });
      this.loop.setWant(this.want);
      this.loop.kick();
    } else if (descriptor && this.want) {
      this.openRoom();
    }
  }

  setWant(want: boolean): void {
    this.want = want;
    if (this.loop) this.loop.setWant(want);
    else if (want) this.openRoom();
    else this.stopAll();
  }

  private legacyKeys(pair: LegacyPair): Promise<LegacyKeys> {
    this.keys ??= legacySecret(this.o.store, pair, this.o.secrets).then((s) => deriveLegacyKeys(s, pair.role));
    this.keys.catch(() => (this.keys = null));
    return this.keys;
  }

  private openRoom(): void {
    const pair = this.pair;
    if (!pair || pair.cloud || this.keeperRun) return;
    const legacy = pair as LegacyPair;
    this.keeperRun = this.o.keeper({
      address: async () => {
        const keys = await this.legacyKeys(legacy);
        if (this.pair !== pair) throw new Error('The pair changed.');
        this.room ??= new LegacyRoom({
          store: this.o.store,
          keys,
          role: legacy.role,
          clock: this.o.clock,
          timers: this.o.timers,
          onMessage: (m) => this.o.onMessage(m, undefined, false, {}),
          onPeer: (p) => this.report(this.state, p),
          reconnect: () => this.keeperRun?.reconnect(),
          active: () => this.pair === pair,
        });
        return roomAddress(legacy.url, keys.room, legacy.role);
      },
      connecting: () => this.report('connecting', false),
      opened: (socket) => {
        this.room?.opened(socket);
        this.report('on', this.peer);
      },
      disconnected: () => {
        this.room?.disconnected();
        this.report('off', false);
      },
      message: (text, socket) => void this.room?.receive(text, socket),
      pulse: () => this.room?.pulse(),
    });
  }

  /** Hands a message to the pair; truthy when it was accepted. */
  send(message: Message, durable = true): boolean {
    if (!this.pair || !sendableMessage(message, this.o.clock.now())) return false;
    if (this.pair.cloud) {
      if (durable && isDurable(message)) {
        if (!this.o.queueCloud(message)) {
          setStatusError(this.o.store, 'local_storage_unavailable');
          return false;
        }
        writeChangeSignal(this.o.store);
        this.loop?.kick();
        return true;
      }
      if (!this.peer || !this.loop) return false;
      if (message.k === 'visitInvite' && message.phase === 'accept') this.o.queueCloud({ k: 'visit', on: true });
      const loop = this.loop;
      loop.live(message).then(
        (ok) => {
          if (!ok) this.peer = false;
        },
        () => loop.kick(),
      );
      return true;
    }
    if (durable) {
      const queued = queueLegacy(this.o.store, message, true, this.o.clock.now());
      if (queued) void this.room?.drain();
      return !!queued;
    }
    if (this.state !== 'on' || !this.room) return false;
    void this.room.sendNow(message);
    return true;
  }

  flush(): void {
    if (this.loop) this.loop.kick();
    else void this.room?.drain();
  }

  reconnect(): void {
    if (this.loop) this.loop.reconnect();
    else this.keeperRun?.reconnect();
  }

  /** Asks the relay to delete a forgotten legacy room's messages; failures are ignored. */
  async wipe(): Promise<void> {
    const request = takeWipeRequest(this.o.store);
    // Without its room id (the forget could not derive it) there is nothing to address.
    if (!request?.room) return;
    try {
      const socket = await this.o.connectOnce(roomAddress(request.url, request.room, request.role, false));
      socket.send(JSON.stringify({ t: 'wipe' }));
      this.o.timers.set(() => socket.close(1000), 500);
    } catch {
      // the relay lets held messages expire anyway
    }
  }
}
