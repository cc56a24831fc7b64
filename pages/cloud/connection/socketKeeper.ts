// Keeps one WebSocket to the relay open: keep-alive pings, reconnects with
// jittered back-off, and the network's offline and online events. The clock,
// timers, chance and the socket itself are handed in, so every state runs
// in tests on a fake clock. DOM-free (the page binds its events in
// pageConnection.ts).
import type { Clock, RandomSource } from '../../shared';

export const PING_INTERVAL_MS = 15_000;
export const PONG_WAIT_MS = 8_000;
/** An open connection silent for longer than this is taken as dead. */
export const STALE_AGE_MS = PING_INTERVAL_MS + PONG_WAIT_MS;
export const CONNECT_TIMEOUT_MS = 12_000;
export const WAKE_PING_AGE_MS = 3_000;
export const OFFLINE_RETRY_MS = 12_000;
export const BACKOFF_BASE_MS = 700;
export const BACKOFF_MAX_MS = 20_000;
/** The relay closes with this code when another socket took this one's place. */
export const CLOSE_REPLACED = 4000;
export const CLOSE_REPLACED_DELAY_MS = 30_000;
const NORMAL_CLOSE = 1000;
const OPEN = 1;

/** The part of a browser WebSocket the keeper drives. */
export interface SocketLike {
  readonly readyState: number;
  send(text: string): void;
  close(code?: number): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: { code: number }) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}

export type SocketFactory = (url: string, protocols: string[]) => SocketLike;

export interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

export const systemTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export interface KeeperEnvironment {
  clock: Clock;
  timers: Timers;
  random: RandomSource;
  socket: SocketFactory;
  /** Whether the platform reports a network (`navigator.onLine`). */
  platformOnline(): boolean;
  /** Whether the document is hidden. */
  hidden(): boolean;
  /** Binds the page's online, offline and wake-up events; answers how to unbind them. */
  listen?(events: { online(): void; offline(): void; wake(): void }): () => void;
}

export interface KeeperCallbacks {
  /** The address of the next attempt: the URL and the subprotocols. */
  address(signal: AbortSignal): Promise<[string, string[]]>;
  connecting?(): void;
  opened?(socket: SocketLike): void;
  disconnected?(code: number | undefined): void;
  network?(online: boolean): void;
  message?(text: string, socket: SocketLike): void;
  /** Called after each ping is sent. */
  pulse?(socket: SocketLike): void;
}

export interface SocketKeeper {
  /** Drops the connection and connects again now, the back-off reset. */
  reconnect(): void;
  /** Stops for good. */
  close(): void;
  /** The open socket of the current attempt, or null. */
  openSocket(): SocketLike | null;
  /** The page was shown again, gained focus, or changed visibility. */
  wake(): void;
  online(): void;
  offline(): void;
}

/** The delay before the next attempt after `failures` failures, jitter applied. */
export function backoffDelay(failures: number, random: RandomSource, closeCode?: number): number {
  const base = closeCode === CLOSE_REPLACED ? CLOSE_REPLACED_DELAY_MS : Math.min(BACKOFF_MAX_MS, BACKOFF_BASE_MS * 2 ** Math.min(failures, 5));
  return base * (0.85 + random() * 0.3);
}

interface Attempt {
  abort: AbortController;
  socket: SocketLike | null;
  lastText: number;
  pinging: boolean;
}

export function createSocketKeeper(env: KeeperEnvironment, cb: KeeperCallbacks): SocketKeeper {
  let closed = false;
  let offline = false;
  let failures = 0;
  let attempt: Attempt | null = null;
  let timer: unknown = null;

  const now = () => env.clock.now();
  const stopTimer = () => {
    if (timer !== null) env.timers.clear(timer);
    timer = null;
  };
  const later = (fn: () => void, ms: number) => {
    stopTimer();
    timer = env.timers.set(() => {
      timer = null;
      fn();
    }, ms);
  };
  const isOpen = (a: Attempt) => a.socket !== null && a.socket.readyState === OPEN;

  function drop(code?: number): void {
    const a = attempt;
    stopTimer();
    if (!a) return;
    attempt = null;
    a.abort.abort();
    const s = a.socket;
    if (s) {
      s.onopen = s.onmessage = s.onclose = s.onerror = null;
      try {
        s.close(NORMAL_CLOSE);
      } catch {
        // already closing
      }
    }
    cb.disconnected?.(code);
  }

  function fail(a: Attempt, code?: number): void {
    if (attempt !== a) return;
    drop(code);
    if (closed || offline) return;
    later(connect, backoffDelay(failures, env.random, code));
    failures++;
  }

  function schedulePing(a: Attempt): void {
    later(() => ping(a), PING_INTERVAL_MS);
  }

  function ping(a: Attempt): void {
    if (attempt !== a) return;
    if (!isOpen(a) || now() - a.lastText > STALE_AGE_MS) return fail(a);
    a.pinging = true;
    later(() => fail(a), PONG_WAIT_MS);
    try {
      a.socket!.send('ping');
    } catch {
      return fail(a);
    }
    cb.pulse?.(a.socket!);
  }

  function connect(): void {
    if (closed || attempt || offline) return;
    const a: Attempt = { abort: new AbortController(), socket: null, lastText: now(), pinging: false };
    attempt = a;
    later(() => fail(a), CONNECT_TIMEOUT_MS);
    cb.connecting?.();
    if (attempt !== a) return;
    cb.address(a.abort.signal).then(
      ([url, protocols]) => {
        if (attempt !== a) return;
        let s: SocketLike;
        try {
          s = env.socket(url, protocols);
        } catch {
          return fail(a);
        }
        a.socket = s;
        s.onopen = () => {
          if (attempt !== a) return;
          a.lastText = now();
          schedulePing(a);
          cb.opened?.(s);
        };
        s.onmessage = (ev) => {
          if (attempt !== a || typeof ev.data !== 'string') return;
          failures = 0;
          a.lastText = now();
          if (ev.data === 'pong') {
            a.pinging = false;
            schedulePing(a);
            return;
          }
          try {
            cb.message?.(ev.data, s);
          } catch {
            // a message the receiver could not use costs the connection nothing
          }
        };
        s.onclose = (ev) => fail(a, ev.code);
        s.onerror = () => fail(a);
      },
      () => fail(a),
    );
  }

  function goOnline(): void {
    offline = false;
    failures = 0;
    drop();
    cb.network?.(true);
    connect();
  }

  const keeper: SocketKeeper = {
    reconnect() {
      if (closed) return;
      failures = 0;
      drop();
      connect();
    },
    close() {
      if (closed) return;
      closed = true;
      unbind?.();
      drop();
    },
    openSocket: () => (attempt && isOpen(attempt) ? attempt.socket : null),
    online() {
      if (!closed) goOnline();
    },
    offline() {
      if (closed) return;
      offline = true;
      drop();
      cb.network?.(false);
      later(goOnline, OFFLINE_RETRY_MS);
    },
    wake() {
      if (closed || env.hidden()) return;
      if (offline) {
        if (!env.platformOnline()) return;
        goOnline();
      }
      const a = attempt;
      if (a && now() - a.lastText > (isOpen(a) ? STALE_AGE_MS : CONNECT_TIMEOUT_MS)) {
        drop();
        cb.network?.(true);
      }
      const b = attempt;
      if (b && isOpen(b)) {
        if (now() - b.lastText > WAKE_PING_AGE_MS && !b.pinging) ping(b);
      } else if (!b) connect();
    },
  };
  const unbind = env.listen?.({ online: keeper.online, offline: keeper.offline, wake: keeper.wake });
  connect();
  return keeper;
}
