// One open socket of a legacy pair's room: the outbox drained one held
// message at a time (or straight through when the relay does not
// acknowledge), received messages opened, checked, guarded against repeats
// and filed, with "got" only for what was filed. The socket keeper that
// opens and reopens the socket is outside; it hands in each open socket.
// DOM-free.
import type { Timers } from '../../cloud';
import { newId, type Clock, type PairRole, type StorageLike } from '../../shared';
import { cleanMessage, sendableMessage, type Message } from '../kinds';
import { addKeepsake } from './keepsakes';
import { openBody, sealBody, type LegacyKeys } from './legacyKeys';
import { noteSent, readOutbox, removeFromOutbox, writeOutbox, type OutboxEntry } from './outbox';
import { judge, readSeen, saveSeen } from './seen';

export const STORED_WAIT_MS = 8000;
export const FULL_WAIT_MS = 10_000;
export const RATE_WINDOW_MS = 60_000;
export const RATE_MESSAGES = 40;
const ORIGIN_BEHIND_MS = 15 * 86_400_000;

export interface RoomSocket {
  send(text: string): void;
  isOpen(): boolean;
}

/** The relay connection's timers: the link, its rooms and the socket keepers share one kind. */
export type { Timers } from '../../cloud';

export interface LegacyRoomOptions {
  store: StorageLike | null;
  keys: LegacyKeys;
  role: PairRole;
  clock: Clock;
  timers: Timers;
  /** Files a received message (cleaned, with `sent`, `atOrigin` and `deliveryId`); a throw withholds the "got". */
  onMessage(message: Message): unknown;
  onPeer(peer: boolean): void;
  /** The keeper opens the socket again. */
  reconnect(): void;
  /** This room's pair is still the active one. */
  active(): boolean;
}

export class LegacyRoom {
  private socket: RoomSocket | null = null;
  /** Null until the first "peer" frame after opening says. */
  private ack: boolean | null = null;
  private inFlight: { id: string; timer: unknown } | null = null;
  private draining = false;
  private frames: Promise<void> = Promise.resolve();
  private pendingOwed = false;
  private received: number[] = [];
  peer = false;

  constructor(private readonly o: LegacyRoomOptions) {}

  opened(socket: RoomSocket): void {
    this.socket = socket;
    this.ack = null;
  }

  disconnected(): void {
    this.clearInFlight();
    this.socket = null;
    this.setPeer(false);
  }

  /** The keeper's ping: asks for held messages when some were left unanswered. */
  pulse(): void {
    if (this.pendingOwed && this.frame({ t: 'pending' })) this.pendingOwed = false;
  }

  private setPeer(on: boolean): void {
    if (this.peer === on) return;
    this.peer = on;
    this.o.onPeer(on);
  }

  private open(): boolean {
    return !!this.socket && this.socket.isOpen();
  }

  private frame(f: object): boolean {
    if (!this.open()) return false;
    try {
      this.socket!.send(JSON.stringify(f));
      return true;
    } catch {
      return false;
    }
  }

  private clearInFlight(): void {
    if (this.inFlight) this.o.timers.clear(this.inFlight.timer);
    this.inFlight = null;
  }

  private async sealed(msg: Message, id: string): Promise<string> {
    return sealBody(this.o.keys, this.o.keys.sending, { ...msg, i: id, s: this.o.clock.now() });
  }

  /** Sends a live (not held) message at once; whether it went. */
  async sendNow(message: Message): Promise<boolean> {
    if (!this.open() || !sendableMessage(message, this.o.clock.now())) return false;
    const now = this.o.clock.now();
    const b = await this.sealed({ a: now, ...message }, newId());
    return this.frame({ t: 'msg', b, q: 0 });
  }

  /** Sends what waits in the outbox, one held message in flight at a time. */
  async drain(): Promise<void> {
    if (!this.open() || this.draining || this.inFlight || this.ack === null) return;
    this.draining = true;
    try {
      for (;;) {
        if (!this.open() || this.inFlight) return;
        const list = readOutbox(this.o.store);
        const entry: OutboxEntry | undefined = list[0];
        if (!entry) return;
        if (!entry.id) {
          entry.id = newId();
          if (!writeOutbox(this.o.store, list)) return;
        }
        const id = entry.id;
        const { a: _a, ...message } = entry.msg;
        if (!sendableMessage(message, this.o.clock.now())) {
          removeFromOutbox(this.o.store, id);
          continue;
        }
        const keepsake = entry.msg.k === 'note' && entry.msg.keepsake !== undefined;
        const b = await this.sealed(entry.msg, id);
        if (keepsake && entry.q !== false) {
          if (!this.o.active()) return;
          addKeepsake(this.o.store, this.o.keys.room, this.o.role, { id, mine: true, cipher: b });
        }
        if (this.ack && entry.q !== false) {
          this.inFlight = { id, timer: this.o.timers.set(() => this.stalled(id), STORED_WAIT_MS) };
          if (!this.frame({ t: 'msg', b, q: 1, id })) {
            this.clearInFlight();
            this.o.reconnect();
          }
          return;
        }
        if (!this.frame({ t: 'msg', b, q: entry.q === false ? 0 : 1, ...(this.ack ? { id } : {}) })) return;
        removeFromOutbox(this.o.store, id);
      }
    } finally {
      this.draining = false;
    }
  }

  private stalled(id: string): void {
    if (this.inFlight?.id !== id) return;
    this.inFlight = null;
    this.o.reconnect();
  }

  /**
   * A frame from the room. Frames are handled one after another, as they came:
   * opening one takes a moment, and the next must neither be filed before it
   * nor read the seen ids before it has saved them.
   */
  receive(text: unknown, from: RoomSocket): Promise<void> {
    const run = this.frames.then(() => this.handle(text, from));
    this.frames = run.catch(() => undefined);
    return run;
  }

  private async handle(text: unknown, from: RoomSocket): Promise<void> {
    if (from !== this.socket || typeof text !== 'string') return;
    let f: unknown;
    try {
      f = JSON.parse(text);
    } catch {
      return;
    }
    if (typeof f !== 'object' || f === null || Array.isArray(f)) return;
    const frame = f as Record<string, unknown>;
    switch (frame.t) {
      case 'peer': {
        this.setPeer(frame.on === true);
        if (this.ack === null) {
          this.ack = frame.ack === true;
          await this.drain();
        }
        return;
      }
      case 'stored':
        if (this.inFlight && frame.id === this.inFlight.id) {
          const id = this.inFlight.id;
          const entry = readOutbox(this.o.store).find((e) => e.id === id);
          removeFromOutbox(this.o.store, id);
          if (entry?.msg.k === 'note') noteSent(this.o.store, id);
          this.clearInFlight();
          await this.drain();
        }
        return;
      case 'full':
        if (this.inFlight && frame.id === this.inFlight.id) {
          const id = this.inFlight.id;
          this.o.timers.clear(this.inFlight.timer);
          this.inFlight = {
            id,
            timer: this.o.timers.set(() => {
              if (this.inFlight?.id !== id) return;
              this.inFlight = null;
              void this.drain();
            }, FULL_WAIT_MS),
          };
        }
        return;
      case 'away':
        this.setPeer(false);
        return;
      case 'msg':
        await this.message(frame, from);
        return;
      default:
        return;
    }
  }

  private limited(now: number): boolean {
    this.received = this.received.filter((t) => now - t < RATE_WINDOW_MS);
    if (this.received.length >= RATE_MESSAGES) return true;
    this.received.push(now);
    return false;
  }

  private async message(frame: Record<string, unknown>, from: RoomSocket): Promise<void> {
    const now = this.o.clock.now();
    const frameId = typeof frame.id === 'string' ? frame.id : null;
    if (this.limited(now)) {
      if (frameId) this.pendingOwed = true;
      return;
    }
    const body = await openBody(this.o.keys, this.o.keys.receiving, frame.b);
    if (!body || from !== this.socket) return;
    const message = cleanMessage(body, now);
    if (!message) return;
    const sent = body.s;
    const a = body.a;
    if (frameId && frameId !== body.i) return;
    const keepsake = message.k === 'note' && message.keepsake !== undefined;
    if (keepsake && !this.o.active()) return;
    const seen = readSeen(this.o.store);
    const verdict = judge(seen, body.i, sent, now);
    if (verdict.kind === 'reject' || verdict.kind === 'outside') return;
    if (verdict.kind === 'new') {
      const s = sent as number;
      const atOrigin = typeof a === 'number' && Number.isFinite(a) && a <= s && a >= now - ORIGIN_BEHIND_MS ? a : s;
      try {
        if (keepsake) addKeepsake(this.o.store, this.o.keys.room, this.o.role, { id: body.i as string, mine: false, cipher: frame.b as string });
        await this.o.onMessage({ ...message, sent: s, atOrigin, deliveryId: body.i });
        saveSeen(this.o.store, verdict.seen);
      } catch {
        this.pendingOwed = true;
        return;
      }
    }
    if (frameId) this.frame({ t: 'got', id: frameId });
  }
}
