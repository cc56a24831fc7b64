// A throw-away X desktop for the pet window's real-host tests and benchmarks:
// Xvfb with a window manager (openbox) and a compositor (xcompmgr, without
// which transparent pixels are black), a dock strut along the bottom, an
// ordinary window underneath that reports the clicks it gets, and the test
// build of the program with its control channel.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createConnection } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const POMU_TEST = join(REPO, 'build/pomu-test');
export const EMPTY_VIEW = join(REPO, 'build/pomu-empty-view');

// A small X client: a dock window that reserves a strip at the bottom of the
// screen, or an ordinary window that prints every button press it receives.
const HELPER_C = String.raw`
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
  XStoreName(d, w, "underneath");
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

function sleep(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

/** Resolves when `test` holds, polling; rejects after `ms`. */
export async function until(test: () => boolean | Promise<boolean>, ms: number, what: string): Promise<void> {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await test()) return;
    await sleep(25);
  }
  throw new Error(`timed out waiting for ${what}`);
}

export interface Proc {
  child: ChildProcess;
  out: string;
  err: string;
}

function start(cmd: string, args: string[], env: NodeJS.ProcessEnv): Proc {
  const child = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const p: Proc = { child, out: '', err: '' };
  child.stdout?.on('data', (b: Buffer) => (p.out += b.toString()));
  child.stderr?.on('data', (b: Buffer) => (p.err += b.toString()));
  return p;
}

export interface DesktopOptions {
  width?: number;
  height?: number;
  /** Height of the dock strut along the bottom (0 for none). */
  strut?: number;
  /** Put an ordinary window under everything that reports its clicks. */
  underneath?: boolean;
}

export interface Desktop {
  display: string;
  env: NodeJS.ProcessEnv;
  width: number;
  height: number;
  strut: number;
  underneath: Proc | null;
  /** Root window screenshot as a PNG file path. */
  screenshot(path: string): string;
  /** Absolute position and size of an X window. */
  geometry(xid: number): { x: number; y: number; width: number; height: number; viewable: boolean };
  xdotool(...args: string[]): string;
  close(): Promise<void>;
}

export async function startDesktop(options: DesktopOptions = {}): Promise<Desktop> {
  const width = options.width ?? 1280;
  const height = options.height ?? 800;
  const strut = options.strut ?? 0;
  const dir = mkdtempSync(join(tmpdir(), 'pomu-desk-'));
  let n = 40 + Math.floor(Math.random() * 400);
  while (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) n++;
  const display = `:${n}`;
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    DISPLAY: display,
    HOME: dir,
    XDG_DATA_HOME: join(dir, 'data'),
    XDG_CACHE_HOME: join(dir, 'cache'),
    XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_RUNTIME_DIR: dir,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
  };
  delete env['WAYLAND_DISPLAY'];
  const procs: Proc[] = [];
  const xvfb = start('Xvfb', [display, '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], env);
  procs.push(xvfb);
  await until(() => existsSync(`/tmp/.X11-unix/X${n}`), 10_000, 'Xvfb');
  procs.push(start('openbox', ['--sm-disable'], env));
  procs.push(start('xcompmgr', [], env));
  await sleep(300);

  writeFileSync(join(dir, 'helper.c'), HELPER_C);
  execFileSync('cc', ['-O1', '-o', join(dir, 'helper'), join(dir, 'helper.c'), '-lX11'], { stdio: 'inherit' });
  let underneath: Proc | null = null;
  if (options.underneath) {
    underneath = start(join(dir, 'helper'), ['catch', '0', '0', String(width), String(height - strut)], env);
    procs.push(underneath);
    await until(() => underneath!.out.includes('ready'), 5000, 'the window underneath');
  }
  if (strut > 0) {
    const dock = start(join(dir, 'helper'), ['strut', String(strut)], env);
    procs.push(dock);
    await until(() => dock.out.includes('ready'), 5000, 'the dock strut');
    // The window manager publishes the smaller work area.
    await until(() => {
      try {
        const wa = execFileSync('xprop', ['-root', '_NET_WORKAREA'], { env, encoding: 'utf8' });
        const nums = wa.split('=')[1]?.split(',').map((s) => Number(s.trim())) ?? [];
        return nums[3] === height - strut;
      } catch {
        return false;
      }
    }, 5000, 'the work area');
  }

  return {
    display,
    env,
    width,
    height,
    strut,
    underneath,
    screenshot(path) {
      execFileSync('import', ['-display', display, '-window', 'root', path], { env });
      return path;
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
    xdotool(...args) {
      return execFileSync('xdotool', args, { env, encoding: 'utf8' });
    },
    async close() {
      for (const p of procs.reverse()) p.child.kill('SIGTERM');
      await sleep(200);
      for (const p of procs) if (p.child.exitCode === null) p.child.kill('SIGKILL');
      rmSync(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    },
  };
}

export interface Host {
  proc: Proc;
  /** Milliseconds from spawning the program to its pet window being mapped. */
  mappedAfter: number;
  control<T = unknown>(op: Record<string, unknown>): Promise<T>;
  /** Runs a function body in a window's page and returns its JSON value. */
  evaluate<T = unknown>(script: string, label?: string): Promise<T>;
  stop(): Promise<void>;
}

/** Starts a program (the test build by default) on the desktop and waits for its pet window to be mapped. */
export async function startHost(desk: Desktop, program = POMU_TEST, extraEnv: NodeJS.ProcessEnv = {}): Promise<Host> {
  const sock = join(desk.env['XDG_RUNTIME_DIR']!, `control-${Date.now()}.sock`);
  const t0 = performance.now();
  const proc = start(program, [], { ...desk.env, POMU_TEST_CONTROL: sock, ...extraEnv });
  let mappedAfter = 0;
  await until(
    () => {
      if (proc.err.includes('pomu-test: mapped main')) {
        mappedAfter = mappedAfter || performance.now() - t0;
        return true;
      }
      if (proc.child.exitCode !== null) throw new Error(`the program ended: ${proc.err.slice(-2000)}`);
      return false;
    },
    30_000,
    'the pet window',
  );
  let seq = 0;
  const control = <T>(op: Record<string, unknown>) =>
    new Promise<T>((ok, fail) => {
      const id = ++seq;
      const c = createConnection(sock);
      let buf = '';
      c.on('data', (b) => {
        buf += b.toString();
        const nl = buf.indexOf('\n');
        if (nl < 0) return;
        c.end();
        const reply = JSON.parse(buf.slice(0, nl)) as { ok: boolean; value?: T; error?: string };
        if (reply.ok) ok(reply.value as T);
        else fail(new Error(reply.error));
      });
      c.on('error', fail);
      c.write(JSON.stringify({ id, ...op }) + '\n');
    });
  return {
    proc,
    mappedAfter,
    control,
    evaluate: <T>(script: string, label = 'main') => control<T>({ op: 'eval', label, script }),
    async stop() {
      try {
        await control({ op: 'quit' });
      } catch {
        // already gone
      }
      await until(() => proc.child.exitCode !== null, 5000, 'the program to end').catch(() => proc.child.kill('SIGKILL'));
    },
  };
}

/** CPU seconds (user + system) used so far by a process. */
export function cpuSeconds(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

/** Process ids of a process's descendants whose command name matches. */
export function descendants(pid: number, name: RegExp): number[] {
  const out = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,comm='], { encoding: 'utf8' });
  const rows = out
    .trim()
    .split('\n')
    .map((l) => l.trim().split(/\s+/))
    .map(([p, pp, c]) => ({ pid: Number(p), ppid: Number(pp), comm: c ?? '' }));
  const found: number[] = [];
  const walk = (parent: number) => {
    for (const r of rows) if (r.ppid === parent) {
      if (name.test(r.comm)) found.push(r.pid);
      walk(r.pid);
    }
  };
  walk(pid);
  return found;
}
