// The page side of the host bridge. This is the only module that knows how a
// page reaches the native host; everything else calls `hostBridge()`.
//
// Transport: the host registers a script message handler named "pomu" with
// reply. A call posts {cmd, args}; the host answers with a JSON text
// {"ok":true,"value":…} or {"ok":false,"error":"…"}. The host decides which
// window called from the web view that delivered the message. The host also
// raises `DOWNLOAD_EVENT` on a page's window when a file it downloaded was
// saved, declined or lost.
//
// In a plain browser there is no host: tests install a stand-in bridge as
// `globalThis.__pomuTestBridge` before the page's scripts run, and without
// either the pages run standalone (`hostBridge()` is null).

/** A position on the desktop in physical pixels. */
export interface PhysicalPosition {
  x: number;
  y: number;
}

/** A size in physical pixels. */
export interface PhysicalSize {
  width: number;
  height: number;
}

/** One monitor as the host lists it; everything in physical pixels. */
export interface Monitor {
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  scaleFactor: number;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
}

/** Operations on the calling window (the pet window only). */
export interface WindowOps {
  availableMonitors(): Promise<Monitor[]>;
  currentMonitor(): Promise<Monitor | null>;
  cursorPosition(): Promise<PhysicalPosition>;
  scaleFactor(): Promise<number>;
  outerSize(): Promise<PhysicalSize>;
  /** Logical pixels. */
  setSize(width: number, height: number): Promise<void>;
  /** Physical desktop pixels. */
  setPosition(x: number, y: number): Promise<void>;
  show(): Promise<void>;
  hide(): Promise<void>;
  close(): Promise<void>;
  setFocus(): Promise<void>;
  setFocusable(focusable: boolean): Promise<void>;
  setAlwaysOnTop(onTop: boolean): Promise<void>;
  setFullscreen(fullscreen: boolean): Promise<void>;
  setIgnoreCursorEvents(ignore: boolean): Promise<void>;
  setSkipTaskbar(skip: boolean): Promise<void>;
}

export interface HostBridge {
  /** Calls a host command; rejects with an Error whose message is the host's text. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  readonly window: WindowOps;
  /** Whether the host tells the page what became of each file it downloads (`DOWNLOAD_EVENT`). */
  readonly reportsDownloads: boolean;
}

/**
 * What became of a file a page handed out: written where the owner chose,
 * declined at the Save dialog, or lost on the way.
 */
export type DownloadOutcome = 'saved' | 'cancelled' | 'failed';

/**
 * The window event a host that asks where to save files raises once a
 * download ends; its detail is {url: the address the page downloaded, outcome}.
 */
export const DOWNLOAD_EVENT = 'pomu-download';

/** What a test installs: one function that answers every call. */
export interface TestBridgeHandler {
  call(command: string, args: Record<string, unknown>): Promise<unknown> | unknown;
  /** The stand-in raises `DOWNLOAD_EVENT` as the host does. */
  reportsDownloads?: boolean;
}

interface WebKitHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  // eslint-disable-next-line no-var
  var __pomuTestBridge: TestBridgeHandler | undefined;
}

type Transport = (command: string, args: Record<string, unknown>) => Promise<unknown>;

function webkitHandler(): WebKitHandler | null {
  const w = globalThis as { webkit?: { messageHandlers?: Record<string, WebKitHandler | undefined> } };
  return w.webkit?.messageHandlers?.pomu ?? null;
}

function webkitTransport(handler: WebKitHandler): Transport {
  return async (cmd, args) => {
    let reply: unknown;
    try {
      reply = await handler.postMessage({ cmd, args });
    } catch (err) {
      throw new Error(err instanceof Error ? err.message : String(err));
    }
    const parsed = (typeof reply === 'string' ? JSON.parse(reply) : reply) as
      | { ok: true; value: unknown }
      | { ok: false; error: string };
    if (!parsed || typeof parsed !== 'object') throw new Error('The host gave no answer.');
    if (parsed.ok) return parsed.value ?? null;
    throw new Error(String(parsed.error));
  };
}

function testTransport(handler: TestBridgeHandler): Transport {
  return async (cmd, args) => {
    try {
      return (await handler.call(cmd, args)) ?? null;
    } catch (err) {
      throw new Error(err instanceof Error ? err.message : String(err));
    }
  };
}

function makeBridge(send: Transport, reportsDownloads: boolean): HostBridge {
  const op = <T>(name: string, args: Record<string, unknown> = {}) => send(`window.${name}`, args) as Promise<T>;
  const windowOps: WindowOps = {
    availableMonitors: () => op<Monitor[]>('available_monitors'),
    currentMonitor: () => op<Monitor | null>('current_monitor'),
    cursorPosition: () => op<PhysicalPosition>('cursor_position'),
    scaleFactor: () => op<number>('scale_factor'),
    outerSize: () => op<PhysicalSize>('outer_size'),
    setSize: (width, height) => op<void>('set_size', { width, height }),
    setPosition: (x, y) => op<void>('set_position', { x, y }),
    show: () => op<void>('show'),
    hide: () => op<void>('hide'),
    close: () => op<void>('close'),
    setFocus: () => op<void>('set_focus'),
    setFocusable: (focusable) => op<void>('set_focusable', { focusable }),
    setAlwaysOnTop: (onTop) => op<void>('set_always_on_top', { onTop }),
    setFullscreen: (fullscreen) => op<void>('set_fullscreen', { fullscreen }),
    setIgnoreCursorEvents: (ignore) => op<void>('set_ignore_cursor_events', { ignore }),
    setSkipTaskbar: (skip) => op<void>('set_skip_taskbar', { skip }),
  };
  return {
    invoke: <T>(command: string, args: Record<string, unknown> = {}) => send(command, args) as Promise<T>,
    window: windowOps,
    reportsDownloads,
  };
}

let cached: HostBridge | null | undefined;

/** The host bridge, or null when the page runs without a host (standalone). */
export function hostBridge(): HostBridge | null {
  if (cached !== undefined) return cached;
  const wk = webkitHandler();
  const test = globalThis.__pomuTestBridge;
  if (wk) cached = makeBridge(webkitTransport(wk), true);
  else if (test) cached = makeBridge(testTransport(test), test.reportsDownloads === true);
  else cached = null;
  return cached;
}

/** Forgets the chosen bridge (tests that swap bridges between cases). */
export function resetHostBridge(): void {
  cached = undefined;
}
