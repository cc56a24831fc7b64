// A fake clock with timers, and fake sockets, for the socket keeper's tests:
// time moves only when the test moves it, and each socket records what the
// keeper sent and lets the test play the relay's side.
import type { Clock } from '../../shared';
import type { SocketLike, Timers } from '../connection';

export class FakeTimeline implements Clock {
  private t: number;
  private due: { at: number; fn: () => void; id: number }[] = [];
  private serial = 0;
  readonly timers: Timers = {
    set: (fn, ms) => {
      const id = ++this.serial;
      this.due.push({ at: this.t + Math.max(0, ms), fn, id });
      return id;
    },
    clear: (handle) => {
      this.due = this.due.filter((t) => t.id !== handle);
    },
  };

  constructor(start = Date.UTC(2024, 0, 1, 12)) {
    this.t = start;
  }

  now(): number {
    return this.t;
  }

  /** The delays of the timers waiting now. */
  waiting(): number[] {
    return this.due.map((t) => t.at - this.t);
  }

  /** Moves time on without running the timers due meanwhile (a machine that was suspended). */
  jump(ms: number): void {
    this.t += ms;
  }

  /** Moves time forward by `ms`, running each timer at its time, in order. */
  run(ms: number): void {
    const end = this.t + ms;
    for (;;) {
      this.due.sort((a, b) => a.at - b.at || a.id - b.id);
      const next = this.due[0];
      if (!next || next.at > end) break;
      this.due.shift();
      this.t = next.at;
      next.fn();
    }
    this.t = end;
  }
}

export class FakeSocket implements SocketLike {
  readyState = 0;
  sent: string[] = [];
  closedWith: number | null = null;
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onclose: ((ev: { code: number }) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;

  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {}

  send(text: string): void {
    if (this.readyState !== 1) throw new Error('not open');
    this.sent.push(text);
  }

  close(code?: number): void {
    this.closedWith = code ?? 1005;
    this.readyState = 3;
  }

  // The relay's side.
  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  receive(data: unknown): void {
    this.onmessage?.({ data });
  }

  closeFromRelay(code: number): void {
    this.readyState = 3;
    this.onclose?.({ code });
  }
}

/** A socket factory that keeps every socket it made. */
export function socketFactory(): { sockets: FakeSocket[]; last(): FakeSocket; make(url: string, protocols: string[]): FakeSocket } {
  const sockets: FakeSocket[] = [];
  return {
    sockets,
    last: () => sockets[sockets.length - 1]!,
    make: (url, protocols) => {
      const s = new FakeSocket(url, protocols);
      sockets.push(s);
      return s;
    },
  };
}
