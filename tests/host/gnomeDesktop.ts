// A GNOME-like Wayland desktop for host tests: a headless mutter with a
// virtual monitor, its own D-Bus session and runtime folder, and XWayland
// for X11 programs such as this one. X11 clients are driven as on Xvfb
// (xdotool's XTest events stay inside XWayland); the pointer that mutter
// itself moves, over Wayland and X11 windows alike, is mutter's remote
// desktop interface on the session bus.
import { type ChildProcess, execFileSync, spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { type Client, type Desktop, type DesktopOptions, furnish, stopAll, waitFor } from './desktop';

// A remote desktop session held open for as long as the helper runs (mutter
// ends a session whose D-Bus client leaves). Commands on stdin, one a line:
// "move X Y" (absolute: pushed into the top left corner first, then moved;
// virtual pointers get no acceleration), "down", "up"; each is answered "ok".
const POINTER_PY = String.raw`
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
RD = 'org.gnome.Mutter.RemoteDesktop'
def call(path, iface, method, args=None):
    return bus.call_sync(RD, path, iface, method, args, None, Gio.DBusCallFlags.NONE, 5000, None)
session = call('/org/gnome/Mutter/RemoteDesktop', RD, 'CreateSession').unpack()[0]
S = RD + '.Session'
call(session, S, 'Start')
print('ready', flush=True)
for line in sys.stdin:
    w = line.split()
    if w and w[0] == 'move':
        call(session, S, 'NotifyPointerMotionRelative', GLib.Variant('(dd)', (-1e5, -1e5)))
        call(session, S, 'NotifyPointerMotionRelative', GLib.Variant('(dd)', (float(w[1]), float(w[2]))))
    elif w and w[0] in ('down', 'up'):
        call(session, S, 'NotifyPointerButton', GLib.Variant('(ib)', (0x110, w[0] == 'down')))
    print('ok', flush=True)
`;

/**
 * The pointer as mutter moves it: what a person's mouse does on this desktop.
 * Mutter finds the surface under the pointer on its next frame, so wait for
 * what a move should cause before pressing.
 */
export interface RealPointer {
  move(x: number, y: number): Promise<void>;
  down(): Promise<void>;
  up(): Promise<void>;
  click(): Promise<void>;
}

/** A native Wayland window that reports its pointer events. */
export interface WaylandWindow {
  client: Client;
  /** Where mutter placed it, found by pointing into it. */
  origin: { x: number; y: number };
  /** Presses it received, in desktop coordinates. */
  presses(): Array<{ x: number; y: number }>;
}

export interface GnomeDesktop extends Desktop {
  pointer: RealPointer;
  /** Opens a borderless Wayland window of this size where mutter places it. */
  openWaylandWindow(width: number, height: number): Promise<WaylandWindow>;
}

let serial = 0;

export async function startGnomeDesktop(options: DesktopOptions = {}): Promise<GnomeDesktop> {
  const width = options.width ?? 1280;
  const height = options.height ?? 800;
  const procs: ChildProcess[] = [];
  const runtime = mkdtempSync(join(tmpdir(), 'pomu-gnome-'));
  chmodSync(runtime, 0o700);
  const stopped = async () => {
    await stopAll(procs);
    rmSync(runtime, { recursive: true, force: true });
  };
  try {
    const base: NodeJS.ProcessEnv = { ...process.env, XDG_RUNTIME_DIR: runtime, GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' };
    for (const k of ['DISPLAY', 'WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XAUTHORITY', 'GDK_BACKEND']) delete base[k];
    const wayland = `pomu-${process.pid}-${++serial}`;
    // The command mutter starts once it is up tells the session it lives in.
    const tell = 'for v in DISPLAY XAUTHORITY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS; do eval "echo session $v=\\$$v"; done; exec sleep infinity';
    const mutter = spawn(
      'dbus-run-session',
      ['--', 'mutter', '--headless', '--wayland', '--virtual-monitor', `${width}x${height}`, '--wayland-display', wayland, '--', 'sh', '-c', tell],
      { env: base, stdio: ['ignore', 'pipe', 'ignore'], detached: true },
    );
    // Ending it ends its whole process group: the bus, mutter, XWayland and the waiting shell.
    mutter.kill = (signal?: NodeJS.Signals | number) => {
      try {
        process.kill(-mutter.pid!, signal ?? 'SIGTERM');
        return true;
      } catch {
        return false;
      }
    };
    procs.push(mutter);
    let told = '';
    mutter.stdout!.on('data', (b: Buffer) => (told += b.toString()));
    const session = await waitFor('the mutter session', () => {
      const vars = Object.fromEntries([...told.matchAll(/^session (\w+)=(.*)$/gm)].map((m) => [m[1]!, m[2]!]));
      return Object.keys(vars).length === 4 ? vars : undefined;
    }, 30_000);
    const env: NodeJS.ProcessEnv = { ...base, ...session, GDK_BACKEND: 'x11', POMU_HELPER_BARE: '1' };
    await waitFor('mutter managing X11 windows', async () => execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env, encoding: 'utf8' }).includes('window id'), 30_000);

    // Screenshots: XWayland has no root picture, so the X11 windows are drawn
    // in their stacking order over a plain background (Wayland windows are
    // not in it).
    const screenshot = (path: string) => {
      const ids = (execFileSync('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'], { env, encoding: 'utf8' }).split('#')[1] ?? '').split(',').map((s) => s.trim()).filter(Boolean);
      const args = ['-size', `${width}x${height}`, 'xc:#5b6470'];
      for (const id of ids) {
        const info = execFileSync('xwininfo', ['-id', id], { env, encoding: 'utf8' });
        if (!/IsViewable/.test(info)) continue;
        const num = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
        const png = join(runtime, `w${id}.png`);
        try {
          execFileSync('import', ['-window', id, png], { env, stdio: 'ignore' });
        } catch {
          continue;
        }
        // A window with an alpha channel comes out with its clear parts black.
        args.push('(', png, ...(num('Depth') === 32 ? ['-transparent', 'black'] : []), ')', '-geometry', `+${num('Absolute upper-left X')}+${num('Absolute upper-left Y')}`, '-composite');
      }
      execFileSync('convert', [...args, path], { env });
      return path;
    };

    const desktop = await furnish({ kind: 'gnome', display: session['DISPLAY']!, env, session: { XAUTHORITY: session['XAUTHORITY'], WAYLAND_DISPLAY: wayland, XDG_SESSION_TYPE: 'wayland' }, screenshot }, options, procs);

    let pointerChild: ChildProcess | null = null;
    let replies = '';
    const pointerSay = async (line: string) => {
      if (!pointerChild) {
        const script = join(runtime, 'pointer.py');
        writeFileSync(script, POINTER_PY);
        // Debian's own Python, which has the GObject bindings.
        pointerChild = spawn('/usr/bin/python3', [script], { env, stdio: ['pipe', 'pipe', 'inherit'] });
        procs.push(pointerChild);
        pointerChild.stdout!.on('data', (b: Buffer) => (replies += b.toString()));
        await waitFor('the remote desktop session', () => replies.includes('ready'), 10_000);
        replies = '';
      }
      const before = replies.split('ok').length;
      pointerChild.stdin!.write(`${line}\n`);
      await waitFor(`the pointer to ${line}`, () => replies.split('ok').length > before, 10_000);
    };
    const pointer: RealPointer = {
      move: (x, y) => pointerSay(`move ${Math.round(x)} ${Math.round(y)}`),
      down: () => pointerSay('down'),
      up: () => pointerSay('up'),
      async click() {
        await pointerSay('down');
        await pointerSay('up');
      },
    };

    return {
      ...desktop,
      pointer,
      async openWaylandWindow(w, h) {
        const wenv = { ...env };
        delete wenv['DISPLAY'];
        const c: Client = {
          child: spawn('stdbuf', ['-oL', 'weston-eventdemo', '-b', '-w', String(w), '-h', String(h), '--log-button', '--log-motion'], { env: wenv, stdio: ['ignore', 'pipe', 'ignore'] }),
          out: '',
        };
        c.child.stdout!.on('data', (b: Buffer) => (c.out += b.toString().replace(/\0/g, '')));
        procs.push(c.child);
        // Point at a few places until the window reports the pointer inside it.
        const origin = await waitFor('the Wayland window', async () => {
          for (const [px, py] of [[width / 2, height / 3], [width / 4, height / 4], [(3 * width) / 4, height / 4]] as const) {
            const mark = c.out.length;
            await pointer.move(px, py);
            await new Promise((r) => setTimeout(r, 100));
            const m = /motion time: \d+, x: ([\d.]+), y: ([\d.]+)/.exec(c.out.slice(mark));
            if (m) return { x: Math.round(px - Number(m[1])), y: Math.round(py - Number(m[2])) };
          }
          return undefined;
        }, 15_000);
        return {
          client: c,
          origin,
          presses: () => [...c.out.matchAll(/state: pressed, x: (-?\d+), y: (-?\d+)/g)].map((m) => ({ x: Number(m[1]) + origin.x, y: Number(m[2]) + origin.y })),
        };
      },
      async stop() {
        await desktop.stop();
        await stopped();
      },
    };
  } catch (err) {
    await stopped();
    throw err;
  }
}
