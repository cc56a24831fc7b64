// A private X desktop for one host test file or benchmark: Xvfb on a free
// display number, openbox as the window manager and xcompmgr for transparency
// (without it transparent pixels are black). On request it also has a dock
// strut along the bottom and an ordinary window underneath everything that
// reports the clicks it gets.
import { type ChildProcess, execFile, execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

// A small X client: a dock window that reserves a strip at the bottom of the
// screen, or an ordinary window that prints every button press it receives.
export const HELPER_C = String.raw`
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d || argc < 2) return 1;
  int s = DefaultScreen(d);
  int sw = DisplayWidth(d, s), sh = DisplayHeight(d, s);
  Window root = RootWindow(d, s);
  if (strcmp(argv[1], "strut") == 0) {
    int h = atoi(argv[2]);
    Window w = XCreateSimpleWindow(d, root, 0, sh - h, sw, h, 0, 0, 0x3a5a8c);
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace, (unsigned char*)&dock, 1);
    long strut[12] = {0, 0, 0, h, 0, 0, 0, 0, 0, 0, 0, sw - 1};
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char*)strut, 12);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char*)strut, 4);
    XSizeHints hints = {0};
    hints.flags = USPosition | PPosition;
    hints.x = 0;
    hints.y = sh - h;
    XSetWMNormalHints(d, w, &hints);
    XMapWindow(d, w);
    XFlush(d);
    printf("ready\n");
    fflush(stdout);
    for (;;) { XEvent e; XNextEvent(d, &e); }
  }
  int x = atoi(argv[2]), y = atoi(argv[3]), ww = atoi(argv[4]), wh = atoi(argv[5]);
  Window w = XCreateSimpleWindow(d, root, x, y, ww, wh, 0, 0, 0xd8d2c4);
  XSizeHints hints = {0};
  hints.flags = USPosition | PPosition;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(d, w, &hints);
  XStoreName(d, w, argc > 6 ? argv[6] : "underneath");
  if (getenv("POMU_HELPER_BARE")) {
    // Without a frame, so the window is exactly where it asked to be.
    long motif[5] = {2, 0, 0, 0, 0};
    Atom hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, w, hints, hints, 32, PropModeReplace, (unsigned char*)motif, 5);
  }
  // A class of its own: windows without one count as part of the desktop shell.
  XClassHint cls = {argc > 6 ? argv[6] : "underneath", "PomuTestWindow"};
  XSetClassHint(d, w, &cls);
  XSelectInput(d, w, ButtonPressMask | StructureNotifyMask);
  XMapWindow(d, w);
  XFlush(d);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify) { printf("ready\n"); fflush(stdout); }
    if (e.type == ButtonPress) { printf("press %d %d\n", e.xbutton.x_root, e.xbutton.y_root); fflush(stdout); }
  }
}
`;

export interface DesktopOptions {
  /**
   * Which desktop: "x11" (Xvfb, openbox, xcompmgr) or "gnome" (a headless
   * mutter on Wayland, X11 programs through XWayland). POMU_DESKTOP chooses
   * when unset, "x11" by default.
   */
  kind?: DesktopKind;
  /** Screen size, 1280 × 800 by default. */
  width?: number;
  height?: number;
  /** Height of the dock strut along the bottom (0 for none). */
  strut?: number;
  /** Put an ordinary window under everything that reports its clicks. */
  underneath?: boolean;
}

export type DesktopKind = 'x11' | 'gnome';

/** An X client started on the desktop, with what it printed so far. */
export interface Client {
  child: ChildProcess;
  out: string;
}

export interface Desktop {
  kind: DesktopKind;
  display: string;
  /** The environment X clients on this desktop run with. */
  env: NodeJS.ProcessEnv;
  /** What the desktop's session adds to a program's environment (its X cookie, its Wayland display). */
  session: NodeJS.ProcessEnv;
  width: number;
  height: number;
  strut: number;
  /** The window underneath; its output has a line "press X Y" for every click. */
  underneath: Client | null;
  /** Runs an X client tool (xprop, xdotool, …) on this desktop; its stdout. */
  x(tool: string, ...args: string[]): Promise<string>;
  /** Runs xdotool on this desktop and waits for it; its stdout. */
  xdotool(...args: string[]): string;
  /** Starts an ordinary X client window that lives until stop(). */
  spawnClient(cmd: string, ...args: string[]): ChildProcess;
  /**
   * Opens an ordinary window of the given frame position and size, titled
   * `name`, and answers its X id once it is mapped. It prints clicks as the
   * window underneath does.
   */
  openWindow(name: string, x: number, y: number, width: number, height: number): Promise<{ client: Client; xid: number }>;
  /** Saves a screenshot of the whole screen as a PNG at `path`; returns `path`. */
  screenshot(path: string): string;
  /**
   * Whether a window is out of sight: off screen but for a sliver of a corner,
   * or, where the window manager keeps every window on screen (mutter),
   * fully transparent.
   */
  outOfSight(xid: number): Promise<boolean>;
  /** Absolute position and size of an X window. */
  geometry(xid: number): { x: number; y: number; width: number; height: number; viewable: boolean };
  stop(): Promise<void>;
}

export async function waitFor<T>(what: string, probe: () => Promise<T | undefined | null | false> | T | undefined | null | false, timeoutMs = 20_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const v = await probe();
      if (v) return v;
    } catch (err) {
      last = err;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ''}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

/** Ends `procs`, the last started first, each gone before the next. */
export async function stopAll(procs: ChildProcess[]): Promise<void> {
  // Clients first, the X server last, each gone before the next desktop starts.
  for (const p of [...procs].reverse()) {
    if (p.exitCode !== null || p.signalCode !== null) continue;
    const gone = new Promise((r) => p.once('exit', r));
    p.kill('SIGTERM');
    const late = setTimeout(() => p.kill('SIGKILL'), 3000);
    await gone;
    clearTimeout(late);
  }
}

export function startDesktop(options: DesktopOptions = {}): Promise<Desktop> {
  const kind = options.kind ?? (process.env['POMU_DESKTOP'] === 'gnome' ? 'gnome' : 'x11');
  if (kind === 'gnome') return import('./gnomeDesktop').then((m) => m.startGnomeDesktop(options));
  return startXvfbDesktop(options);
}

/** What a desktop kind brings up itself: its X display, session and screenshots. */
export interface DesktopBase {
  kind: DesktopKind;
  display: string;
  env: NodeJS.ProcessEnv;
  session: NodeJS.ProcessEnv;
  screenshot(path: string): string;
}

/**
 * The X clients of a desktop whose window manager is up: the helper windows,
 * the dock strut and the window underneath that `options` ask for, and the X
 * tools. `procs` collects what it starts; `base.env` may ask for bare helper
 * windows (POMU_HELPER_BARE).
 */
export async function furnish(base: DesktopBase, options: DesktopOptions, procs: ChildProcess[]): Promise<Desktop> {
  const width = options.width ?? 1280;
  const height = options.height ?? 800;
  const strut = options.strut ?? 0;
  const { env } = base;
  let dir = '';
  const x = async (tool: string, ...args: string[]) => (await run(tool, args, { env })).stdout;
  const client = (args: string[]): Client => {
    const c: Client = { child: spawn(join(dir, 'helper'), args, { env, stdio: ['ignore', 'pipe', 'ignore'] }), out: '' };
    c.child.stdout!.on('data', (b: Buffer) => (c.out += b.toString()));
    procs.push(c.child);
    return c;
  };
  const helper = () => {
    if (dir) return;
    dir = mkdtempSync(join(tmpdir(), 'pomu-desk-'));
    writeFileSync(join(dir, 'helper.c'), HELPER_C);
    execFileSync('cc', ['-O1', '-o', join(dir, 'helper'), join(dir, 'helper.c'), '-lX11'], { stdio: 'inherit' });
  };
  const removeHelper = () => {
    if (dir) rmSync(dir, { recursive: true, force: true });
  };
  try {
    if (options.underneath || strut > 0) helper();
    let underneath: Client | null = null;
    if (options.underneath) {
      const u = client(['catch', '0', '0', String(width), String(height - strut)]);
      await waitFor('the window underneath', () => u.out.includes('ready'), 5000);
      underneath = u;
    }
    if (strut > 0) {
      const dock = client(['strut', String(strut)]);
      await waitFor('the dock strut', () => dock.out.includes('ready'), 5000);
      // The window manager publishes the smaller work area.
      await waitFor(
        'the work area',
        async () => {
          const wa = await x('xprop', '-root', '_NET_WORKAREA');
          const nums = wa.split('=')[1]?.split(',').map((s) => Number(s.trim())) ?? [];
          return nums[3] === height - strut;
        },
        5000,
      );
    }
    const desktop: Desktop = {
      ...base,
      width,
      height,
      strut,
      underneath,
      x,
      xdotool: (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8' }),
      async openWindow(name, x0, y0, w, h) {
        helper();
        const c = client(['catch', String(x0), String(y0), String(w), String(h), name]);
        await waitFor(`the window ${name}`, () => c.out.includes('ready'), 5000);
        const id = await waitFor(`the id of ${name}`, async () => Number((await x('xdotool', 'search', '--name', `^${name}$`)).trim().split('\n')[0]) || 0, 5000);
        return { client: c, xid: id };
      },
      spawnClient(cmd, ...args) {
        const p = spawn(cmd, args, { env, stdio: 'ignore' });
        procs.push(p);
        return p;
      },
      geometry(xid) {
        const t = execFileSync('xwininfo', ['-id', String(xid)], { env, encoding: 'utf8' });
        const num = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(t)?.[1]);
        return {
          x: num('Absolute upper-left X'),
          y: num('Absolute upper-left Y'),
          width: num('Width'),
          height: num('Height'),
          viewable: /Map State: IsViewable/.test(t),
        };
      },
      async outOfSight(xid) {
        const g = desktop.geometry(xid);
        if (g.x + g.width <= 32 && g.y + g.height <= 32) return true;
        return /_NET_WM_WINDOW_OPACITY\(CARDINAL\) = 0$/m.test(await x('xprop', '-id', String(xid), '_NET_WM_WINDOW_OPACITY'));
      },
      async stop() {
        await stopAll(procs);
        removeHelper();
      },
    };
    return desktop;
  } catch (err) {
    await stopAll(procs);
    removeHelper();
    throw err;
  }
}

async function startXvfbDesktop(options: DesktopOptions): Promise<Desktop> {
  const width = options.width ?? 1280;
  const height = options.height ?? 800;
  const procs: ChildProcess[] = [];
  try {
    // Xvfb picks a free display number itself and tells it on fd 3.
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    procs.push(xvfb);
    let told = '';
    xvfb.stdio[3]!.on('data', (chunk: Buffer) => (told += chunk.toString()));
    // Written once the server accepts clients.
    const number = await waitFor('Xvfb display number', () => (told.includes('\n') ? told.trim() : undefined));
    const display = `:${number}`;
    const env: NodeJS.ProcessEnv = { ...process.env, DISPLAY: display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' };
    delete env['WAYLAND_DISPLAY'];
    procs.push(spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' }));
    procs.push(spawn('xcompmgr', [], { env, stdio: 'ignore' }));
    // Openbox is up once it owns the EWMH check window.
    await waitFor('openbox', async () => (await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env })).stdout.includes('window id'));
    const screenshot = (path: string) => {
      execFileSync('import', ['-display', display, '-window', 'root', path], { env });
      return path;
    };
    return await furnish({ kind: 'x11', display, env, session: {}, screenshot }, options, procs);
  } catch (err) {
    // A desktop that did not come up leaves nothing running.
    await stopAll(procs);
    throw err;
  }
}
