// Starts the test build of the host (build/pomu-test) with a private home and
// drives it through its test-only control socket; also the process figures
// the benchmarks read (CPU time, helper processes).
import { type ChildProcess, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createConnection, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { type Desktop, waitFor } from './desktop';

export const hostBinary = fileURLToPath(new URL('../../build/pomu-test', import.meta.url));
/** A bare transparent web view window, the baseline start-up benchmarks compare with. */
export const emptyViewBinary = fileURLToPath(new URL('../../build/pomu-empty-view', import.meta.url));

/** The line the test builds print once their pet window is mapped. */
const MAPPED_MAIN = 'pomu-test: mapped main';

export interface WindowState {
  label: string;
  title: string;
  visible: boolean;
  viewable: boolean;
  iconified: boolean;
  xid: number | null;
  uri: string;
}

/** `root` and every process below it (the web view's helper processes), root first. */
export function processTree(root: number): number[] {
  const parent = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone already
    }
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) {
    for (const [pid, ppid] of parent) if (ppid === out[i]) out.push(pid);
  }
  return out;
}

/** Process ids below `root` whose name matches `name`. */
export function descendants(root: number, name: RegExp): number[] {
  return processTree(root)
    .slice(1)
    .filter((pid) => name.test(processName(pid)));
}

/** CPU seconds (user + system) a process has used so far. */
export function cpuSeconds(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

/** The name a process runs under, or "" once it is gone. */
export function processName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

/** A private profile: HOME and the XDG folders, kept across restarts. */
export function newProfile(): string {
  const home = mkdtempSync(join(tmpdir(), 'pomu-host-'));
  for (const d of ['data', 'config', 'cache', 'run']) mkdirSync(join(home, d), { mode: 0o700 });
  return home;
}

/**
 * Makes a stand-in the profile's default browser: it appends every address
 * it is given to the returned file.
 */
export function installFakeBrowser(home: string): string {
  const log = join(home, 'browser.log');
  const script = join(home, 'fake-browser');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  mkdirSync(join(home, 'data/applications'), { recursive: true });
  writeFileSync(
    join(home, 'data/applications/pomu-fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n`,
  );
  writeFileSync(
    join(home, 'config/mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=pomu-fake-browser.desktop\nx-scheme-handler/http=pomu-fake-browser.desktop\n',
  );
  return log;
}

const desktopProfiles = new WeakMap<Desktop, string>();

/** The profile programs on `desktop` share unless given their own (a second start is a warm one). */
function desktopProfile(desktop: Desktop): string {
  let home = desktopProfiles.get(desktop);
  if (!home) {
    home = newProfile();
    desktopProfiles.set(desktop, home);
  }
  return home;
}

export function profileEnv(home: string, desktop: Desktop): NodeJS.ProcessEnv {
  return {
    PATH: process.env.PATH,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: join(home, 'run'),
    DISPLAY: desktop.display,
    ...desktop.session,
    NO_AT_BRIDGE: '1',
    POMU_TEST_CONTROL: join(home, 'control.sock'),
  };
}

class Control {
  private buffer = '';
  private next = 1;
  private waiting = new Map<number, { resolve(v: unknown): void; reject(e: Error): void }>();

  constructor(private socket: Socket) {
    socket.setEncoding('utf8');
    socket.on('data', (chunk: string) => {
      this.buffer += chunk;
      let nl: number;
      while ((nl = this.buffer.indexOf('\n')) >= 0) {
        const reply = JSON.parse(this.buffer.slice(0, nl)) as { id: number; ok: boolean; value?: unknown; error?: string };
        this.buffer = this.buffer.slice(nl + 1);
        const w = this.waiting.get(reply.id);
        this.waiting.delete(reply.id);
        if (reply.ok) w?.resolve(reply.value);
        else w?.reject(new Error(reply.error));
      }
    });
    const fail = () => {
      for (const w of this.waiting.values()) w.reject(new Error('control channel closed'));
      this.waiting.clear();
    };
    socket.on('close', fail);
    socket.on('error', fail);
  }

  request<T>(op: string, fields: Record<string, unknown> = {}): Promise<T> {
    const id = this.next++;
    return new Promise<T>((resolve, reject) => {
      this.waiting.set(id, { resolve: resolve as (v: unknown) => void, reject });
      this.socket.write(`${JSON.stringify({ id, op, ...fields })}\n`);
    });
  }

  close(): void {
    this.socket.destroy();
  }
}

/** A program started on a test desktop. */
export interface Program {
  proc: ChildProcess;
  /** Everything the program wrote to stderr so far. */
  stderr(): string;
  /** Milliseconds from the start to the pet window mapped; fails when the program ends first. */
  mapped(timeoutMs?: number): Promise<number>;
  exited(): Promise<number | null>;
  kill(): Promise<void>;
  /** Ends the program, asking first (SIGTERM, or quit for the host) and killing it after 5 s. */
  stop(): Promise<void>;
}

export interface Host extends Program {
  windows(): Promise<WindowState[]>;
  window(label: string): Promise<WindowState | undefined>;
  /** Runs `body` as an async function in the window's page; its JSON result. */
  evaluate<T = unknown>(label: string, body: string): Promise<T>;
  /**
   * Stops the page's own bridge calls (they never settle from now on), so a
   * test's window operations are not undone by the page; `invoke` still works.
   */
  quietPage(label: string): Promise<void>;
  /** Calls a host command from the page of `label`, as the page bridge does. */
  invoke(label: string, cmd: string, args?: Record<string, unknown>): Promise<{ ok: boolean; value?: unknown; error?: string }>;
  openEditor(page?: string | null): Promise<void>;
  /** Closes a window as its frame's close button would. */
  close(label: string): Promise<boolean>;
  /** Test builds: worker commands sleep `ms` and report {mainThread}. */
  slowWorkers(ms: number): Promise<void>;
  tray(): Promise<Array<{ id: string; text: string; checked: boolean }>>;
  /** The indicator's title, then the status-icon fallback's title and tooltip while it is in use. */
  trayNames(): Promise<string[]>;
  /** Chooses a tray menu item as a click would. */
  chooseTray(item: string): Promise<void>;
  /** Quits through exitApplication; resolves with the exit code. */
  quit(status?: number): Promise<number | null>;
}

const STOP_GRACE_MS = 5000;

/**
 * Starts a program on the desktop with the profile `home` (the desktop's
 * shared one by default), without the control channel: for programs that
 * have none, such as the empty web view.
 */
export function startProgram(
  desktop: Desktop,
  home = desktopProfile(desktop),
  binary = hostBinary,
  extraEnv: NodeJS.ProcessEnv = {},
): Program {
  const env = { ...profileEnv(home, desktop), ...extraEnv };
  const t0 = performance.now();
  const proc = spawn(binary, [], { env, cwd: home, stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  let mappedAt = 0;
  proc.stderr!.setEncoding('utf8');
  proc.stderr!.on('data', (c: string) => {
    err += c;
    if (!mappedAt && err.includes(MAPPED_MAIN)) mappedAt = performance.now();
  });
  const exit = new Promise<number | null>((r) => proc.on('exit', (code) => r(code)));
  let ended = false;
  void exit.then(() => (ended = true));
  const program: Program = {
    proc,
    stderr: () => err,
    async mapped(timeoutMs = 30_000) {
      await waitFor('the pet window', () => mappedAt > 0 || ended, timeoutMs);
      if (!mappedAt) throw new Error(`the program ended before its pet window was mapped: ${err.slice(-2000)}`);
      return mappedAt - t0;
    },
    exited: () => exit,
    async kill() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
      await exit;
    },
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      await stopWithin(exit, program);
    },
  };
  return program;
}

/** Waits for `exit`, killing the program when it is not gone within the grace time. */
async function stopWithin(exit: Promise<number | null>, program: Program): Promise<void> {
  let timer: NodeJS.Timeout | undefined;
  const late = new Promise<'late'>((r) => (timer = setTimeout(() => r('late'), STOP_GRACE_MS)));
  const how = await Promise.race([exit, late]);
  clearTimeout(timer);
  if (how === 'late') await program.kill();
}

/** Starts the host on the desktop and connects to its control channel. */
export async function startHost(
  desktop: Desktop,
  home = desktopProfile(desktop),
  binary = hostBinary,
  extraEnv: NodeJS.ProcessEnv = {},
): Promise<Host> {
  const sock = { ...profileEnv(home, desktop), ...extraEnv }.POMU_TEST_CONTROL!;
  const program = startProgram(desktop, home, binary, extraEnv);
  const { proc } = program;
  const exit = program.exited();
  await waitFor('control socket', () => existsSync(sock));
  const socket = await waitFor('control connection', () =>
    new Promise<Socket>((res, rej) => {
      const s = createConnection(sock, () => res(s));
      s.on('error', rej);
    }),
  );
  const control = new Control(socket);
  const host: Host = {
    ...program,
    windows: () => control.request<WindowState[]>('windows'),
    async window(label) {
      return (await host.windows()).find((w) => w.label === label);
    },
    evaluate: <T>(label: string, script: string) => control.request<T>('eval', { label, script }),
    async invoke(label, cmd, args = {}) {
      const text = await host.evaluate<string>(
        label,
        `const h = window.webkit.messageHandlers.pomu;
         return await (window.__hostTestPost ?? ((m) => h.postMessage(m)))(${JSON.stringify({ cmd, args })});`,
      );
      return JSON.parse(text) as { ok: boolean; value?: unknown; error?: string };
    },
    async quietPage(label) {
      await host.evaluate(
        label,
        `const h = window.webkit.messageHandlers.pomu;
         if (!window.__hostTestPost) {
           window.__hostTestPost = h.postMessage.bind(h);
           h.postMessage = () => new Promise(() => {});
         }
         return 1;`,
      );
    },
    openEditor: (page = null) => control.request<void>('open_editor', { page }),
    close: (label) => control.request<boolean>('close', { label }),
    tray: () => control.request('tray'),
    trayNames: () => control.request('tray_names'),
    async slowWorkers(ms) {
      await control.request('slow_workers', { ms });
    },
    async chooseTray(item) {
      await control.request('tray_choose', { item });
    },
    async quit(status = 0) {
      await control.request('quit', { status }).catch(() => undefined);
      control.close();
      return exit;
    },
    async kill() {
      control.close();
      await program.kill();
    },
    async stop() {
      if (proc.exitCode !== null || proc.signalCode !== null) return control.close();
      await stopWithin(host.quit(), host);
    },
  };
  return host;
}

/** Waits until the pet page has drawn more than `frames` frames. */
export async function petDrawn(host: Host, frames = 0): Promise<void> {
  await waitFor(
    'the pet',
    async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk ? globalThis.__pomuDesk.renders : 0;')) > frames,
    30_000,
  );
}

/**
 * Waits until the pet is at ease: introduced, idle, with no timers, bubble,
 * offer, quirk or scene; with `portalCooled`, also past the corner portal's
 * cool-down. Counted in the pet's own time, which a busy machine's slow frames
 * stretch, hence the long default.
 */
export async function petAtEase(host: Host, options: { portalCooled?: boolean; timeoutMs?: number } = {}): Promise<void> {
  const cooled = options.portalCooled ? ' && globalThis.__pomuDesk.layout.portal.cooldown === 0' : '';
  await waitFor(
    'a quiet pet',
    () =>
      host.evaluate<boolean>(
        'main',
        `const b = globalThis.__pomuDesk.behaviour;
         return b.stored.intro === true && b.state.timers.length === 0 && !b.ui.bubble && b.state.offer === null &&
           b.state.quirk === null && b.state.act === 'idle' && b.life.scene === ''${cooled};`,
      ),
    options.timeoutMs ?? 60_000,
  );
}

/** A desktop point on the pet's body (its belly), found with the page's own hit test. */
export function onThePet(host: Host): Promise<{ x: number; y: number }> {
  return host.evaluate<{ x: number; y: number }>(
    'main',
    `const p = globalThis.__pomuDesk.placement;
     const cx = p.x + p.window.winW / 2 + p.shift * p.window.scale, cy = p.y + p.window.winH - p.window.petH / 2;
     for (let r = 0; r < 60; r += 4) for (const [dx, dy] of [[0, r], [0, -r], [r, 0], [-r, 0]]) {
       if (p.hit((cx + dx - (p.x + p.window.winW / 2)) / p.window.scale, (cy + dy - (p.y + p.window.winH - p.window.petH / 2)) / p.window.scale)) return { x: Math.round(cx + dx), y: Math.round(cy + dy) };
     }
     return { x: Math.round(cx), y: Math.round(cy) };`,
  );
}

/**
 * Rests the pointer on the pet until its window takes the pointer there (it
 * lets clicks through everywhere else), finding the pet again should the
 * desk layout have moved it meanwhile; answers the point. Fails with where
 * the page saw the pointer and the pet.
 */
export async function restOnThePet(host: Host, desktop: Desktop, timeoutMs = 5000): Promise<{ x: number; y: number }> {
  for (let tries = 3; ; tries--) {
    const at = await onThePet(host);
    desktop.xdotool('mousemove', String(at.x), String(at.y));
    try {
      await waitFor(
        'the window to take the pointer on the pet',
        () => host.evaluate<boolean>('main', 'const p = globalThis.__pomuDesk.placement; return p.over && p.pointer.ignoring === false;'),
        timeoutMs,
      );
      return at;
    } catch (err) {
      if (tries > 1) continue;
      const seen = await host
        .evaluate<unknown>('main', 'const p = globalThis.__pomuDesk.placement; return { x: p.x, y: p.y, sentAt: p.window.sentAt, abs: p.abs, over: p.over, ignoring: p.pointer.ignoring, ghost: p.ghost, held: p.held, falling: p.falling };')
        .catch((e: unknown) => String(e));
      throw new Error(`${String(err)}; pointer at ${at.x}, ${at.y}; the page saw ${JSON.stringify(seen)}`);
    }
  }
}
