// The archive sync loop of the pet window: schedules sync runs (on a kick,
// on the relay's "update" nudge, on its own schedule), checks the pair's
// status at the relay, keeps the cloud socket that tells of the partner's
// presence and carries live messages, and writes what failed into the
// status record. Everything it needs is handed in. DOM-free.
import type { StorageLike } from '../../shared';
import type { Archive } from '../archive';
import { setStatusError, readCloudStatus } from '../archive';
import { isCloudError } from '../error';
import { readProfilePointer, type CloudDevices, type PairProfile, type ProfilePointer } from '../devices';
import { CLOSE_CHECK_STATUS, liveInTime, readSocketText, socketProtocols, socketUrl, type LiveFrame } from './cloudSocket';
import type { LinkState } from './linkStatus';
import { createSocketKeeper, type KeeperEnvironment, type SocketKeeper, type SocketLike } from './socketKeeper';

export const STATUS_EVERY_MS = 60_000;
export const STATUS_WAITING_MS = 10_000;
export const RUN_EVERY_MS = 60_000;
/** The next run while the partner has not joined yet or the wanted socket is not open. */
export const RUN_SOON_MS = 10_000;
export const RATE_LIMITED_MS = 60_000;

/** The delay after `failures` failed runs before this one. */
export const runBackoff = (failures: number): number => Math.min(30_000, 1500 * 2 ** Math.min(failures, 5));

/** Failures that mean this device or session no longer counts: the socket waits for a run that succeeds. */
const DEVICE_GONE = new Set(['device_required', 'sign_in_required', 'pair_ended']);
/** Errors a successful run clears from the status record. */
const CLEARED_BY_SUCCESS = new Set(['offline', 'sync_unavailable', 'cloud_unavailable']);

export interface CloudParts {
  devices: CloudDevices;
  archive: Archive;
  store: StorageLike | null;
}

export type MessageCallback = (message: Record<string, unknown>, id: string, old: boolean, options: { savedInHistory: boolean }) => unknown;

export interface LoopCallbacks {
  /** A partner message: from the archive (`savedInHistory` true) or live. */
  onMessage: MessageCallback;
  onStatus(state: LinkState): void;
  onPeer(online: boolean): void;
  /** The partner joined a pair that was waiting for them. */
  onPaired(): void;
  /** Lets the pet window save its records before a snapshot is built. */
  beforeSnapshot?(): unknown;
}

export interface SyncLoop {
  /** Runs soon. */
  kick(): void;
  /** Whether the live socket is wanted. */
  setWant(want: boolean): void;
  reconnect(): void;
  close(): void;
}

/** The loop's socket: its keeper (made just after the handle), whether it is still the loop's, and open. */
interface SocketHandle {
  keeper: SocketKeeper | null;
  live: boolean;
  open: boolean;
}

type Trusted = PairProfile & { pair: string; root: string; device: NonNullable<PairProfile['device']> };
const isTrusted = (p: PairProfile | null): p is Trusted => !!p && p.trusted && !!p.pair && !!p.root && !!p.device;

/** The active pair's pointer when it counts for the signed-in account on the effective relay. */
export function activePointer(parts: CloudParts): ProfilePointer | null {
  const account = parts.devices.account;
  return readProfilePointer(parts.store, account.service.settings?.relay ?? null, account.current()?.user ?? null);
}

export function startSyncLoop(parts: CloudParts, env: KeeperEnvironment, cb: LoopCallbacks, o: { want?: boolean } = {}): SyncLoop {
  const { devices, archive, store } = parts;
  const now = () => env.clock.now();
  let closed = false;
  let offline = false;
  let want = o.want ?? false;
  let running = false;
  let runDue = false;
  let failures = 0;
  let statusDueAt = 0;
  /** Set by a device or session that stopped counting; cleared by a run that succeeds. */
  let socketHeld = false;
  let timer: unknown = null;
  let run: AbortController | null = null;
  let profile: Trusted | null = null;
  let socket: SocketHandle | null = null;

  const current = (): boolean => {
    if (closed || !profile) return false;
    const p = activePointer(parts);
    return !!p && p.pair === profile.pair && p.account === profile.account;
  };
  const paired = () => profile?.connected !== false;

  function stopTimer(): void {
    if (timer !== null) env.timers.clear(timer);
    timer = null;
  }

  function schedule(delay: number): void {
    stopTimer();
    if (closed || offline) return;
    timer = env.timers.set(() => {
      timer = null;
      void runOnce();
    }, delay);
  }

  function kick(): void {
    runDue = true;
    if (!running) schedule(0);
  }

  async function address(signal: AbortSignal): Promise<[string, string[]]> {
    const held = profile;
    if (!current() || !held) throw new Error('The pair changed.');
    const { ticket } = await devices.relay.call('ticket-mint', {}, held.device, signal);
    if (!current()) throw new Error('The pair changed.');
    return [socketUrl(devices.account.service.require().relay), socketProtocols(ticket)];
  }

  async function live(frame: LiveFrame, from: SocketLike, mine: SocketHandle): Promise<void> {
    const held = profile;
    if (!held) return;
    let opened;
    try {
      opened = await archive.openEvent(held, frame, 'live');
    } catch {
      return; // a live message that does not open is dropped
    }
    if (!current() || socket !== mine || mine.keeper?.openSocket() !== from || !liveInTime(opened.at, now())) return;
    cb.onMessage(opened.message, opened.id, false, { savedInHistory: false });
  }

  function startSocket(): void {
    if (!want || socket || socketHeld || !current() || !profile) return;
    const mine: SocketHandle = { keeper: null, live: true, open: false };
    socket = mine;
    mine.keeper = createSocketKeeper(env, {
      address,
      connecting: () => mine.live && cb.onStatus('connecting'),
      opened: () => {
        if (!mine.live) return;
        mine.open = true;
        cb.onStatus('on');
        kick();
      },
      disconnected: (code) => {
        if (!mine.live) return;
        mine.open = false;
        cb.onPeer(false);
        cb.onStatus('off');
        if (code === CLOSE_CHECK_STATUS) {
          statusDueAt = 0;
          kick();
        }
      },
      network: (online) => {
        if (!mine.live) return;
        offline = !online;
        run?.abort();
        if (online) {
          failures = 0;
          statusDueAt = 0;
          kick();
        } else stopTimer();
      },
      message: (text, from) => {
        if (!mine.live || !current()) return;
        const frame = readSocketText(text);
        if (!frame) return;
        if (frame.peer !== undefined) cb.onPeer(frame.peer);
        if (frame.update) kick();
        if (frame.live) void live(frame.live, from, mine);
      },
    });
  }

  function stopSocket(): void {
    const s = socket;
    socket = null;
    if (s) {
      s.live = false;
      s.keeper?.close();
    }
    cb.onPeer(false);
    cb.onStatus('off');
  }

  /** Checks the pair at the relay; false when the pair was found ended and removed here. */
  async function checkStatus(held: Trusted, signal: AbortSignal, alive: () => boolean): Promise<boolean> {
    const status = await devices.relay.call('status', {}, held.device, signal);
    if (!alive()) return true;
    if (await devices.endedElsewhere(held, status)) {
      await archive.locked(held, () => devices.removeLocally(held));
      profile = null;
      stopSocket();
      return false;
    }
    const waiting = held.connected === false;
    let next: PairProfile = held;
    if (held.role === 'a') next = await devices.automaticApproval(held, status);
    const joined = next.connected !== false || status.peers?.length === 2;
    if (isTrusted(next) && next.pair === held.pair && profile === held) profile = { ...next, connected: joined };
    if (waiting && joined) cb.onPaired();
    statusDueAt = now() + (joined ? STATUS_EVERY_MS : STATUS_WAITING_MS);
    return true;
  }

  async function runOnce(): Promise<void> {
    if (closed || running || offline) return;
    if (!activePointer(parts)) {
      stopSocket();
      return;
    }
    running = true;
    const ac = new AbortController();
    run = ac;
    const alive = () => current() && !ac.signal.aborted;
    runDue = false;
    let failedDelay: number | null = null;
    try {
      if (!profile) {
        const loaded = devices.account.current() ? await devices.profile() : null;
        profile = isTrusted(loaded) ? loaded : null;
      }
      if (!profile) return;
      if (!current()) {
        profile = null; // another pair or account took over: load again next time
        return;
      }
      if (!alive()) return;
      const held = profile;
      startSocket();
      if (now() >= statusDueAt && !(await checkStatus(held, ac.signal, alive))) return;
      if (!alive()) return;
      const more = await archive.syncRun(profile, { alive, signal: ac.signal, deliver: cb.onMessage, ...(cb.beforeSnapshot ? { beforeSnapshot: cb.beforeSnapshot } : {}) });
      if (more) runDue = true;
      if (!alive()) return;
      failures = 0;
      const error = readCloudStatus(store).error;
      if (error && CLEARED_BY_SUCCESS.has(error)) setStatusError(store, null);
      if (socketHeld) {
        socketHeld = false;
        startSocket();
      }
    } catch (e) {
      if (closed || ac.signal.aborted) return;
      if (!current()) {
        stopSocket();
        return;
      }
      if (isCloudError(e) && DEVICE_GONE.has(e.code)) {
        statusDueAt = 0;
        socketHeld = true;
        stopSocket();
      }
      setStatusError(store, isCloudError(e) ? e.code : 'sync_unavailable');
      failedDelay = isCloudError(e) && e.status === 429 ? RATE_LIMITED_MS : runBackoff(failures);
      failures++;
    } finally {
      running = false;
      if (run === ac) run = null;
      if (!closed) schedule(runDue ? 0 : (failedDelay ?? (!paired() || (want && !socket?.open) ? RUN_SOON_MS : RUN_EVERY_MS)));
    }
  }

  const loop: SyncLoop = {
    kick,
    setWant(value) {
      if (value === want) return;
      want = value;
      if (closed) return;
      if (value) {
        startSocket();
        kick();
      } else stopSocket();
    },
    reconnect() {
      if (closed) return;
      if (socket) return socket.keeper?.reconnect();
      offline = false;
      statusDueAt = 0;
      kick();
    },
    close() {
      if (closed) return;
      closed = true;
      stopTimer();
      run?.abort();
      stopSocket();
    },
  };
  kick();
  return loop;
}
