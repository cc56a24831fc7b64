// A text caret on the test desktop: a private session bus with its
// accessibility bus, and GTK windows holding a text entry that report their
// caret over it. A host started with `env` reads that caret.
import { type ChildProcess, execFileSync, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { type Desktop, waitFor } from './desktop';
import { startSessionBus } from './sessionBus';

const ENTRY_C = `#include <gtk/gtk.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), argv[1]);
  gtk_window_move(GTK_WINDOW(w), atoi(argv[2]), atoi(argv[3]));
  gtk_window_set_default_size(GTK_WINDOW(w), atoi(argv[4]), atoi(argv[5]));
  gtk_container_add(GTK_CONTAINER(w), gtk_entry_new());
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}`;

export interface TypingBus {
  /** What a host needs in its environment to read the caret. */
  env: NodeJS.ProcessEnv;
  /** Opens a window titled `name` holding a text entry; its X id once it is on the accessibility bus. */
  openEntry(name: string, x: number, y: number, width: number, height: number): Promise<{ xid: number; child: ChildProcess }>;
  stop(): void;
}

export async function startTypingBus(desktop: Desktop): Promise<TypingBus> {
  // A private session bus; the accessibility bus comes up when a program
  // asks for it, with its socket under this bus's own folders.
  const bus = await startSessionBus('pomu-a11y-');
  const { dir, stop } = bus;
  try {
    const busEnv = { DBUS_SESSION_BUS_ADDRESS: bus.env.DBUS_SESSION_BUS_ADDRESS, HOME: dir };

    writeFileSync(join(dir, 'entry.c'), ENTRY_C);
    const cflags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'], { encoding: 'utf8' }).trim().split(/\s+/);
    execFileSync('cc', ['-O1', '-o', join(dir, 'entry'), join(dir, 'entry.c'), ...cflags]);
    // The accessibility bus and its registry up first: GTK gives up on a
    // bus that is slow to start, and the program would then have no accessibility.
    const gdbus = (...args: string[]) => execFileSync('gdbus', args, { env: { ...process.env, ...busEnv }, encoding: 'utf8' });
    const a11y = /'([^']+)'/.exec(
      await waitFor('the accessibility bus', () =>
        gdbus('call', '--session', '--dest', 'org.a11y.Bus', '--object-path', '/org/a11y/bus', '--method', 'org.a11y.Bus.GetAddress'),
      ),
    )![1]!;
    const registry = (method: string, path = '/org/a11y/atspi/registry') =>
      gdbus('call', '--address', a11y, '--dest', 'org.a11y.atspi.Registry', '--object-path', path, '--method', method);
    await waitFor('the accessibility registry', () => registry('org.a11y.atspi.Registry.GetRegisteredEvents'));
    // GTK looks on the root window first; a bus an earlier program left there is gone.
    await desktop.x('xprop', '-root', '-remove', 'AT_SPI_BUS');
    const appEnv: NodeJS.ProcessEnv = { ...desktop.env, ...busEnv };
    delete appEnv['NO_AT_BRIDGE'];

    return {
      env: { DBUS_SESSION_BUS_ADDRESS: busEnv.DBUS_SESSION_BUS_ADDRESS },
      async openEntry(name, x, y, width, height) {
        const child = bus.track(spawn(join(dir, 'entry'), [name, String(x), String(y), String(width), String(height)], { env: appEnv, stdio: 'ignore' }));
        const xid = Number(
          await waitFor(`the window ${name}`, async () => {
            const out = await desktop.x('xdotool', 'search', '--onlyvisible', '--name', `^${name}$`).catch(() => '');
            return out.trim().split('\n')[0] || undefined;
          }),
        );
        await waitFor(`${name} on the accessibility bus`, () =>
          !registry('org.a11y.atspi.Accessible.GetChildren', '/org/a11y/atspi/accessible/root').includes('[]'),
        );
        return { xid, child };
      },
      stop,
    };
  } catch (err) {
    stop();
    throw err;
  }
}
