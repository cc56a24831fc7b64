// The real test build of the host under Xvfb, openbox and xcompmgr, driven
// through its test-only control channel.
import { execFile } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { type Host, hostBinary, installFakeBrowser, newProfile, processName, processTree, profileEnv } from './host';
import { useTestDesktop } from './testDesktop';

const run = promisify(execFile);

const { desktop, start } = useTestDesktop();

async function petShown(h: Host) {
  return waitFor('pet window shown', async () => {
    const w = await h.window('main');
    return w?.viewable ? w : undefined;
  });
}

async function editorLoaded(h: Host): Promise<void> {
  await waitFor('editor page', () =>
    h.evaluate<boolean>('editor', `return location.pathname === '/editor.html' && document.readyState === 'complete'`),
  );
}

// The page and section the editor shows: it acts on a deep link and then
// clears it from the address.
async function shownSection(h: Host): Promise<string> {
  return waitFor('a section shown', () =>
    h.evaluate<string>(
      'editor',
      `const page = document.documentElement.dataset.page;
       return page ? page + '/' + (document.getElementById('panel')?.dataset.section ?? '') : '';`,
    ),
  );
}

function hex(xid: number): string {
  return `0x${xid.toString(16)}`;
}

async function prop(xid: number, name: string): Promise<string> {
  return desktop.x('xprop', '-id', hex(xid), name);
}

async function stacking(): Promise<number[]> {
  const out = await desktop.x('xprop', '-root', '_NET_CLIENT_LIST_STACKING');
  return (out.split('#')[1] ?? '').split(',').map((s) => Number.parseInt(s.trim(), 16)).filter(Number.isFinite);
}

async function windowsNamed(name: string): Promise<string[]> {
  const out = await desktop.x('xdotool', 'search', '--onlyvisible', '--name', name).catch(() => '');
  return out.split('\n').filter(Boolean);
}

describe('pet window', () => {
  it('is shown by its page only, without frame or taskbar button, above an ordinary window', async () => {
    const h = await start();
    const pet = await petShown(h);
    // The window was created hidden: the first map follows the page's show call.
    const log = await waitFor('map logged', () => h.stderr().includes('pomu-test: mapped main') && h.stderr());
    expect(log.indexOf('pomu-test: call window.show')).toBeGreaterThanOrEqual(0);
    expect(log.indexOf('pomu-test: call window.show')).toBeLessThan(log.indexOf('pomu-test: mapped main'));
    expect(pet.title).toBe('Pomu');
    expect(pet.uri).toBe('nibbo://app/index.html');

    const xid = pet.xid!;
    expect(await prop(xid, '_NET_FRAME_EXTENTS')).toMatch(/= 0, 0, 0, 0/);
    const state = await prop(xid, '_NET_WM_STATE');
    expect(state).toContain('_NET_WM_STATE_ABOVE');
    expect(state).toContain('_NET_WM_STATE_SKIP_TASKBAR');
    expect(await prop(xid, 'WM_CLASS')).toContain('dev.nibbo.pet');

    // An ordinary window, raised and focused, still stacks below the pet.
    desktop.spawnClient('xmessage', '-geometry', '500x400+0+300', 'An ordinary window');
    const found = await waitFor('ordinary window', async () => {
      const ids = await windowsNamed('^xmessage$');
      return ids.length ? ids : undefined;
    });
    const other = Number(found[0]);
    await desktop.x('xdotool', 'windowactivate', '--sync', String(other));
    await desktop.x('xdotool', 'windowraise', String(other));
    await waitFor('stacking order', async () => {
      const order = await stacking();
      return order.includes(other) && order.indexOf(xid) > order.indexOf(other);
    });
    // The page's own window operations hide it and show it again.
    expect((await h.invoke('main', 'window.hide')).ok).toBe(true);
    await waitFor('hidden', async () => !(await h.window('main'))?.viewable);
    expect((await h.invoke('main', 'window.show')).ok).toBe(true);
    await petShown(h);
  });

  it('answers window operations in physical pixels and resizes in logical ones', async () => {
    const h = await start();
    await petShown(h);
    await h.quietPage('main');
    expect(
      await h.evaluate(
        'main',
        `return await Promise.race([
           window.webkit.messageHandlers.pomu.postMessage({ cmd: 'window.scale_factor', args: {} }).then(() => 'answered'),
           new Promise((r) => setTimeout(() => r('quiet'), 200))]);`,
      ),
    ).toBe('quiet');
    const monitors = (await h.invoke('main', 'window.available_monitors')).value as Array<{
      size: { width: number; height: number };
      workArea: { position: { x: number; y: number }; size: { width: number; height: number } };
      scaleFactor: number;
    }>;
    expect(monitors).toHaveLength(1);
    expect(monitors[0]!.size).toEqual({ width: 1280, height: 800 });
    expect(monitors[0]!.scaleFactor).toBe(1);
    expect((await h.invoke('main', 'window.set_size', { width: 250, height: 300 })).ok).toBe(true);
    expect((await h.invoke('main', 'window.set_position', { x: 40, y: 60 })).ok).toBe(true);
    await waitFor('moved and resized', async () => {
      const size = (await h.invoke('main', 'window.outer_size')).value as { width: number; height: number };
      const geo = await desktop.x('xwininfo', '-id', hex((await h.window('main'))!.xid!));
      return size.width === 250 && size.height === 300 && geo.includes('Absolute upper-left X:  40') && geo.includes('Absolute upper-left Y:  60');
    });
    const cursor = (await h.invoke('main', 'window.cursor_position')).value as { x: number; y: number };
    expect(Number.isInteger(cursor.x) && Number.isInteger(cursor.y)).toBe(true);
    expect((await h.invoke('main', 'window.scale_factor')).value).toBe(1);
    expect((await h.invoke('main', 'window.set_size', { width: -3, height: 300 })).error).toMatch(/width/);
  });
});

describe('pet window at scale 2', () => {
  it('reports physical pixels and sizes in logical ones', async () => {
    const h = await start(newProfile(), hostBinary, { GDK_SCALE: '2' });
    await petShown(h);
    await h.quietPage('main');
    const [monitor] = (await h.invoke('main', 'window.available_monitors')).value as Array<{
      size: { width: number; height: number };
      scaleFactor: number;
    }>;
    expect(monitor).toMatchObject({ size: { width: 1280, height: 800 }, scaleFactor: 2 });
    expect((await h.invoke('main', 'window.scale_factor')).value).toBe(2);
    await h.invoke('main', 'window.set_size', { width: 150, height: 200 });
    await h.invoke('main', 'window.set_position', { x: 100, y: 300 });
    await waitFor('placed in physical pixels', async () => {
      const geo = await desktop.x('xwininfo', '-id', hex((await h.window('main'))!.xid!));
      const size = (await h.invoke('main', 'window.outer_size')).value as { width: number; height: number };
      return (
        geo.includes('Width: 300') && geo.includes('Height: 400') && geo.includes('Absolute upper-left X:  100') &&
        geo.includes('Absolute upper-left Y:  300') && size.width === 300 && size.height === 400
      );
    });
  });
});

describe('saving a file', () => {
  it('asks the owner where, then writes the page\'s file there', async () => {
    const home = newProfile();
    const h = await start(home);
    await petShown(h);
    await h.openEditor(null);
    await editorLoaded(h);
    await h.evaluate(
      'editor',
      `const a = document.createElement('a');
       a.download = 'pet.nibbo-backup';
       a.href = URL.createObjectURL(new Blob(['sealed bytes']));
       document.body.append(a);
       a.click();
       return 1;`,
    );
    const [dialog] = await waitFor('save dialog', async () => {
      const ids = await windowsNamed('^Save file$');
      return ids.length ? ids : undefined;
    });
    await desktop.x('xdotool', 'windowactivate', '--sync', dialog!);
    await desktop.x('xdotool', 'key', 'Return');
    const saved = join(home, 'pet.nibbo-backup');
    await waitFor('file saved', () => existsSync(saved) && readFileSync(saved, 'utf8') === 'sealed bytes');
    expect((await h.window('editor'))?.uri).toBe('nibbo://app/editor.html');
  });
});

describe('crashed page', () => {
  it('comes back by itself in the same window', async () => {
    const h = await start();
    await petShown(h);
    const before = await h.evaluate<number>('main', 'return performance.timeOrigin');
    const web = processTree(h.proc.pid!).filter((pid) => processName(pid).startsWith('WebKitWebProces'));
    expect(web).toHaveLength(1);
    process.kill(web[0]!, 'SIGKILL');
    const after = await waitFor('page reloaded', async () => {
      const t = await h.evaluate<number>('main', 'return document.readyState === "complete" ? performance.timeOrigin : 0');
      return t && t !== before ? t : undefined;
    });
    expect(after).toBeGreaterThan(before);
    expect((await h.window('main'))?.uri).toBe('nibbo://app/index.html');
    await petShown(h);
  });
});

describe('single instance', () => {
  it('a second start exits 0 at once and adds no window', async () => {
    const home = newProfile();
    const h = await start(home);
    await petShown(h);
    const t0 = Date.now();
    const second = await run(hostBinary, [], { env: profileEnv(home, desktop), timeout: 10_000 }).then(
      () => 0,
      (e: { code?: number }) => e.code ?? -1,
    );
    expect(second).toBe(0);
    expect(Date.now() - t0).toBeLessThan(3000);
    await new Promise((r) => setTimeout(r, 500));
    expect(await windowsNamed('^Pomu$')).toHaveLength(1);
    expect((await h.window('main'))?.viewable).toBe(true);
  });
});

describe('editor window', () => {
  it('opens once, navigates to the asked section and is reused', async () => {
    const h = await start();
    await petShown(h);
    expect(await h.invoke('main', 'open_editor', { page: 'task' })).toEqual({ ok: true, value: null });
    const editor = await waitFor('editor shown', async () => {
      const w = await h.window('editor');
      return w?.viewable ? w : undefined;
    });
    // The host's title until the page names the window after the pet.
    expect(['Customize your pet', 'Pomu - Nibbo']).toContain(editor.title);
    await editorLoaded(h);
    await waitFor('the page title', async () => (await h.window('editor'))?.title === 'Pomu - Nibbo');
    expect(await shownSection(h)).toBe('Plan/Tasks');

    await h.invoke('main', 'open_editor', { page: 'together' });
    await h.openEditor(null);
    await waitFor('second section', async () => (await shownSection(h)).startsWith('Together/'));
    expect((await h.windows()).filter((w) => w.label === 'editor')).toHaveLength(1);
    expect(await windowsNamed('^Pomu - Nibbo$')).toHaveLength(1);

    // The size asked for, and a normal frame.
    const geo = await desktop.x('xwininfo', '-id', hex(editor.xid!));
    expect(geo).toMatch(/Width: 980/);
    expect(geo).toMatch(/Height: 700/);
    expect(await prop(editor.xid!, '_NET_FRAME_EXTENTS')).not.toMatch(/= 0, 0, 0, 0/);

    // A minimized editor comes back restored; an empty script leaves its page alone.
    await desktop.x('xdotool', 'windowminimize', '--sync', String(editor.xid));
    await waitFor('minimized', async () => (await h.window('editor'))?.iconified);
    await h.invoke('main', 'open_editor', {});
    await waitFor('restored', async () => {
      const w = await h.window('editor');
      return w && !w.iconified && w.viewable;
    });
    expect(await shownSection(h)).toMatch(/^Together\//);

    // Closed and opened again: a fresh page at the new section.
    await h.evaluate('editor', 'window.__sameDocument = true; return 1');
    expect(await h.close('editor')).toBe(true);
    await waitFor('editor gone', async () => !(await h.window('editor')));
    await h.invoke('main', 'open_editor', { page: 'sky' });
    await waitFor('editor again', async () => (await h.window('editor'))?.viewable);
    await editorLoaded(h);
    expect(await shownSection(h)).toBe('Together/Sky notes');
    expect(await h.evaluate('editor', 'return window.__sameDocument ?? false')).toBe(false);

    // Quit ends the program with 0 while the editor is open.
    expect(await h.quit(0)).toBe(0);
  });
});

describe('tray', () => {
  it('offers its menu, opens the editor at a section, switches start at login and quits', async () => {
    const home = newProfile();
    const entry = join(home, 'config/autostart/Nibbo.desktop');
    const prefs = join(home, 'config/tandrel/preferences');
    const h = await start(home);
    await petShown(h);
    // The tray comes up once the pet is on screen.
    await waitFor('the tray', async () => (await h.tray()).length > 0);
    expect(await h.tray()).toEqual([
      { id: 'together', text: 'Together…', checked: false },
      { id: 'task', text: 'Add task…', checked: false },
      { id: 'reminder', text: 'Set reminder…', checked: false },
      { id: 'edit', text: 'Customize…', checked: false },
      { id: 'desk', text: 'Desk and quiet time…', checked: false },
      { id: 'auto', text: 'Start at login', checked: false },
      { id: 'quit', text: 'Quit', checked: false },
    ]);
    // Named "Pomu" on the indicator and on the status icon it falls back to
    // (this desktop has no StatusNotifier host).
    const names = await waitFor('the fallback icon', async () => {
      const n = await h.trayNames();
      return n.length === 3 ? n : undefined;
    });
    expect(names).toEqual(['Pomu', 'Pomu', 'Pomu']);
    // First run: nothing written at start-up.
    expect(existsSync(entry)).toBe(false);
    expect(existsSync(prefs)).toBe(false);

    await h.chooseTray('task');
    await waitFor('editor', async () => (await h.window('editor'))?.viewable);
    await editorLoaded(h);
    expect(await shownSection(h)).toBe('Plan/Tasks');

    await h.chooseTray('auto');
    expect(readFileSync(entry, 'utf8')).toContain(`\nExec="${hostBinary}"\n`);
    expect(readFileSync(prefs, 'utf8')).toContain('StartWithWindows=1');
    await h.chooseTray('auto');
    expect(existsSync(entry)).toBe(false);
    expect(readFileSync(prefs, 'utf8')).toContain('StartWithWindows=0');

    // Quit while the editor is open.
    await h.chooseTray('quit');
    expect(await h.exited()).toBe(0);

    // An entry from an older place is rewritten with the program's path, and the mark starts on.
    mkdirSync(join(home, 'config/autostart'), { recursive: true });
    writeFileSync(entry, '[Desktop Entry]\nType=Application\nExec="/old/place/pomu"\n');
    const again = await start(home);
    await petShown(again);
    await waitFor('the tray', async () => (await again.tray()).length > 0);
    expect((await again.tray()).find((i) => i.id === 'auto')?.checked).toBe(true);
    expect(readFileSync(entry, 'utf8')).toContain(`Exec="${hostBinary}"`);
  });
});

describe('start at login', () => {
  const auto = async (h: Host) => (await h.tray()).find((i) => i.id === 'auto')?.checked;
  async function trayUp(h: Host): Promise<void> {
    await petShown(h);
    await waitFor('the tray', async () => (await h.tray()).length > 0);
  }

  it('leaves an entry the owner switched off through the desktop as it is, and off', async () => {
    for (const line of ['Hidden=true', 'X-GNOME-Autostart-enabled=false']) {
      const home = newProfile();
      const entry = join(home, 'config/autostart/Nibbo.desktop');
      mkdirSync(join(home, 'config/autostart'), { recursive: true });
      const text = `[Desktop Entry]\nType=Application\nName=Pomu\nExec="/old/place/pomu"\n${line}\n`;
      writeFileSync(entry, text);
      const h = await start(home);
      await trayUp(h);
      expect(await auto(h), line).toBe(false);
      expect(readFileSync(entry, 'utf8'), line).toBe(text);
      // Switched on from the menu, it is the owner's choice again.
      await h.chooseTray('auto');
      expect(await auto(h), line).toBe(true);
      expect(readFileSync(entry, 'utf8'), line).not.toContain(line);
      await h.kill();
    }
  });

  it("keeps the owner's choice when the entry or its preference cannot be written, and says so once", async () => {
    const home = newProfile();
    const prefs = join(home, 'config/tandrel/preferences');
    const reports = (h: Host) => h.stderr().split('\n').filter((l) => l.includes('could not save start at login'));
    // A plain file where the folder should be: nothing can be written below
    // it (a read-only folder would not stop the tests' root user).
    writeFileSync(join(home, 'config/autostart'), '');
    const h = await start(home);
    await trayUp(h);
    await h.chooseTray('auto');
    // The mark keeps the click and the preference follows it; the entry could not.
    expect(await auto(h)).toBe(true);
    expect(readFileSync(prefs, 'utf8')).toContain('StartWithWindows=1');
    await waitFor('the failure reported', () => reports(h).length > 0);
    expect(reports(h)).toEqual([
      'Pomu could not save start at login (its autostart entry); the menu keeps your choice, which may not hold at the next login.',
    ]);
    // The same trouble at the next clicks is not repeated.
    await h.chooseTray('auto');
    expect(await auto(h)).toBe(false);
    expect(readFileSync(prefs, 'utf8')).toContain('StartWithWindows=0');
    await h.chooseTray('auto');
    expect(await auto(h)).toBe(true);
    // Once the folder can be written, the next click holds in both files.
    rmSync(join(home, 'config/autostart'));
    await h.chooseTray('auto');
    await h.chooseTray('auto');
    expect(await auto(h)).toBe(true);
    expect(existsSync(join(home, 'config/autostart/Nibbo.desktop'))).toBe(true);
    expect(reports(h)).toHaveLength(1);
    // The preference cannot be written: the mark and the entry still follow the click.
    rmSync(join(home, 'config/tandrel'), { recursive: true, force: true });
    writeFileSync(join(home, 'config/tandrel'), '');
    await h.chooseTray('auto');
    expect(await auto(h)).toBe(false);
    expect(existsSync(join(home, 'config/autostart/Nibbo.desktop'))).toBe(false);
    await waitFor('the new failure reported', () => reports(h).length > 1);
    expect(reports(h)[1]).toContain('(its preference)');
  });

  it("writes the program's real path after the file was replaced by an update", async () => {
    const home = newProfile();
    const dir = join(home, 'opt');
    mkdirSync(dir);
    const binary = join(dir, 'pomu-test');
    copyFileSync(hostBinary, binary);
    chmodSync(binary, 0o755);
    const h = await start(home, binary);
    await trayUp(h);
    // An update puts a new file in its place while the program runs.
    copyFileSync(hostBinary, `${binary}.new`);
    chmodSync(`${binary}.new`, 0o755);
    renameSync(`${binary}.new`, binary);
    await h.chooseTray('auto');
    expect(await auto(h)).toBe(true);
    const text = readFileSync(join(home, 'config/autostart/Nibbo.desktop'), 'utf8');
    expect(text).toContain(`\nExec="${binary}"\n`);
    expect(text).not.toContain('deleted');
  });
});

describe('bridge permissions', () => {
  it('refuses calls the window may not make, whatever the message claims', async () => {
    const h = await start();
    await petShown(h);
    await h.openEditor(null);
    await editorLoaded(h);
    const senseArgs = { music: true, calls: true, windows: true, fullscreen: true, perch: null };

    const cases: Array<[string, string, Record<string, unknown>, RegExp]> = [
      ['editor', 'sense', senseArgs, /may not use "sense"/],
      ['editor', 'window.set_position', { x: 1, y: 1 }, /may not use "window.set_position"/],
      ['editor', 'window.show', {}, /may not use/],
      ['editor', 'open_editor', {}, /may not use/],
      ['main', 'open_setup_url', { page: 'google' }, /may not use "open_setup_url"/],
      ['main', 'cloud_google_login', { challenge: 'c', nonce: 'n', providerOrigin: 'o' }, /may not use/],
      ['editor', 'open_setup_url', { page: 'Google' }, /^Unknown setup page\.$/],
      ['editor', 'open_setup_url', {}, /missing its argument "page"/],
      ['main', 'sense', { ...senseArgs, perch: 'x' }, /"perch"/],
      ['main', 'local_secret', { data: [1], binding: 'Tandrel', protect: true }, /^Invalid local secret\.$/],
      ['editor', 'local_secret', { data: [], binding: 'Tandrel:x', protect: true }, /^Invalid local secret\.$/],
      ['editor', 'cloud_google_login', { challenge: 'c', nonce: 'n', providerOrigin: 'o' }, /^Invalid sign-in request\.$/],
      ['main', 'no_such_command', {}, /no command "no_such_command"/],
    ];
    for (const [label, cmd, args, error] of cases) {
      const reply = await h.invoke(label, cmd, args);
      expect(reply.ok, `${label} ${cmd}`).toBe(false);
      expect(reply.error, `${label} ${cmd}`).toMatch(error);
    }
    // A huge unknown name comes back as a short, cut prefix only.
    const long = await h.invoke('main', 'x'.repeat(1_000_000));
    expect(long.error).toBe(`The host has no command "${'x'.repeat(40)}…".`);
    // A label inside the message is not believed.
    const claimed = await h.evaluate<string>(
      'editor',
      `return await window.webkit.messageHandlers.pomu.postMessage({cmd: 'sense', args: ${JSON.stringify(senseArgs)}, label: 'main'});`,
    );
    expect(JSON.parse(claimed).error).toMatch(/may not use "sense"/);
    // The editor window stays where it is after a refused window operation.
    expect((await h.window('editor'))?.viewable).toBe(true);

    // A message nested past the bridge's limit is refused unread, however
    // deep, and the host goes on answering: with the call and its arguments,
    // 30 arrays make the 32 levels it takes. (Far deeper, from about 100000
    // levels, the web view itself drops the call before it reaches the host.)
    const nested = (levels: number) =>
      h.evaluate<string>(
        'main',
        `let x = []; for (let i = 1; i < ${levels}; i++) x = [x];
         return await window.webkit.messageHandlers.pomu.postMessage({cmd: 'window.scale_factor', args: {x}});`,
      );
    expect(JSON.parse(await nested(30))).toEqual({ ok: true, value: 1 });
    for (const levels of [31, 2000, 20_000]) {
      expect(JSON.parse(await nested(levels)).error, `${levels}`).toBe('The host got a message it does not understand.');
    }
    expect((await h.invoke('main', 'window.scale_factor')).ok).toBe(true);
  });

  it('open_setup_url hands the page address to the default browser', async () => {
    const home = newProfile();
    const log = installFakeBrowser(home);
    const h = await start(home);
    await petShown(h);
    await h.openEditor(null);
    await editorLoaded(h);
    expect(await h.invoke('editor', 'open_setup_url', { page: 'worker-guide' })).toEqual({ ok: true, value: null });
    expect(await h.invoke('editor', 'open_setup_url', { page: 'google' })).toEqual({ ok: true, value: null });
    const opened = await waitFor('browser started', () => existsSync(log) && readFileSync(log, 'utf8').split('\n').length > 2 && readFileSync(log, 'utf8'));
    expect(opened).toBe(
      'https://developers.cloudflare.com/workers/wrangler/install-and-update/\nhttps://console.cloud.google.com/auth/clients\n',
    );

    // A link the owner clicks to an outside address opens in the browser; the editor stays.
    await h.evaluate(
      'editor',
      `const a = document.createElement('a');
       a.href = 'https://pomu-not-listed.example.org/clicked';
       a.textContent = 'outside';
       a.style.position = 'fixed'; a.style.left = '0'; a.style.top = '0';
       a.style.width = '300px'; a.style.height = '200px'; a.style.display = 'block'; a.style.zIndex = '99999';
       document.body.append(a);
       return 1;`,
    );
    const xid = String((await h.window('editor'))!.xid);
    await desktop.x('xdotool', 'windowactivate', '--sync', xid).catch(() => '');
    await desktop.x('xdotool', 'mousemove', '--window', xid, '50', '50', 'click', '1');
    await waitFor('link opened', () => readFileSync(log, 'utf8').includes('https://pomu-not-listed.example.org/clicked'));
    expect((await h.window('editor'))?.uri).toBe('nibbo://app/editor.html');
  });
});

describe('worker commands', () => {
  it('run off the main thread and never hold up window operations', async () => {
    const h = await start();
    await petShown(h);
    await h.slowWorkers(1500);
    const timing = await h.evaluate<{ sense: unknown; moveMs: number; senseMs: number }>(
      'main',
      `const post = (cmd, args) => window.webkit.messageHandlers.pomu.postMessage({ cmd, args }).then(JSON.parse);
       const t0 = performance.now();
       const sense = post('sense', { music: false, calls: false, windows: false, fullscreen: false, perch: null })
         .then((r) => [r, performance.now() - t0]);
       const t1 = performance.now();
       for (let i = 0; i < 5; i++) await post('window.set_position', { x: 10 + i, y: 20 });
       const moveMs = performance.now() - t1;
       const [reply, senseMs] = await sense;
       return { sense: reply, moveMs, senseMs };`,
    );
    expect(timing.sense).toEqual({ ok: true, value: { mainThread: false } });
    expect(timing.senseMs).toBeGreaterThanOrEqual(1400);
    expect(timing.moveMs).toBeLessThan(500);
  });
});

describe('start-up failure', () => {
  it('reports a missing display on standard error and fails', async () => {
    const env = profileEnv(newProfile(), desktop);
    delete env.DISPLAY;
    const result = await run(hostBinary, [], { env, timeout: 10_000 }).then(
      () => ({ code: 0, stderr: '' }),
      (e: { code?: number; stderr?: string }) => ({ code: e.code, stderr: e.stderr ?? '' }),
    );
    expect(result.code).toBe(1);
    expect(result.stderr).toMatch(/^error while running Pomu: /m);
  });
});

describe('pages', () => {
  let server: Server;
  let port = 0;
  beforeAll(async () => {
    server = createServer((_req, res) => {
      res.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain' });
      res.end('loopback ok');
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    port = (server.address() as AddressInfo).port;
  });
  afterAll(() => new Promise<void>((r) => server.close(() => r())));

  it('run in a secure context, are served with the policy, and reach only listed hosts', async () => {
    const h = await start();
    await petShown(h);
    await h.openEditor(null);
    await editorLoaded(h);
    for (const label of ['main', 'editor']) {
      expect(
        await h.evaluate(
          label,
          `return [isSecureContext, typeof crypto.subtle.digest, typeof BroadcastChannel, typeof navigator.locks?.request, typeof indexedDB?.open]`,
        ),
        label,
      ).toEqual([true, 'function', 'function', 'function', 'function']);
    }
    const served = await h.evaluate<{ csp: string[]; type: string | null; nonces: string[]; script: string | null }>(
      'main',
      `const a = await fetch('/index.html'); const b = await fetch('/index.html?again');
       const nonce = (t) => (t.match(/nonce="([^"]+)"/) || [])[1];
       const s = document.querySelector('script[type=module]');
       const js = s ? await fetch(s.getAttribute('src') + '?v=1') : null;
       return { csp: [a.headers.get('content-security-policy'), b.headers.get('content-security-policy')],
                type: a.headers.get('content-type'), nonces: [nonce(await a.text()), nonce(await b.text())],
                script: js && js.headers.get('content-type') };`,
    );
    expect(served.type).toBe('text/html');
    expect(served.script).toBe('text/javascript');
    expect(served.nonces[0]).toBeTruthy();
    expect(served.nonces[0]).not.toBe(served.nonces[1]);
    expect(served.csp[0]).toContain(`'nonce-${served.nonces[0]}'`);
    expect(served.csp[0]).toMatch(/^default-src 'self'; script-src 'self' 'sha256-/);

    const fetched = await h.evaluate<{ outside: string; loopback: string; violation: string | null }>(
      'main',
      `// The report may come after the refused fetch has failed: wait for it (10 s at most).
       const reported = new Promise((r) => {
         document.addEventListener('securitypolicyviolation', (e) => r(e.effectiveDirective + ' ' + e.blockedURI), { once: true });
         setTimeout(() => r(null), 10000);
       });
       const outside = await fetch('https://pomu-not-listed.example.org/x').then(() => 'reached', (e) => 'failed');
       const loopback = await fetch('http://127.0.0.1:${port}/').then((r) => r.text(), (e) => 'failed ' + e);
       const violation = await reported;
       return { outside, loopback, violation };`,
    );
    expect(fetched.outside).toBe('failed');
    expect(fetched.violation).toMatch(/^connect-src https:\/\/pomu-not-listed\.example\.org/);
    expect(fetched.loopback).toBe('loopback ok');
    // No frame from another origin can exist inside a page.
    const framed = await h.evaluate<string | null>(
      'main',
      `const refused = new Promise((r) => {
         document.addEventListener('securitypolicyviolation', (e) => { if (e.effectiveDirective === 'frame-src') r(e.blockedURI); });
         setTimeout(() => r(null), 10000);
       });
       const f = document.createElement('iframe');
       f.src = 'https://pomu-not-listed.example.org/frame';
       document.body.append(f);
       const blocked = await refused;
       f.remove();
       return blocked;`,
    );
    expect(framed).toMatch(/^https:\/\/pomu-not-listed\.example\.org/);
    // Outside addresses never replace the page.
    await h.evaluate('main', `location.href = 'https://pomu-not-listed.example.org/'; return 1;`);
    await new Promise((r) => setTimeout(r, 300));
    expect((await h.window('main'))?.uri).toBe('nibbo://app/index.html');
  });

  it('share local storage between the windows and keep it across restarts', async () => {
    const home = newProfile();
    const h = await start(home);
    await petShown(h);
    await h.openEditor(null);
    await editorLoaded(h);
    await h.evaluate(
      'main',
      `window.__hostTestEvent = new Promise((resolve) => addEventListener('storage', (e) => {
         if (e.key === 'pomu.hostTest') resolve(e.newValue); }));
       return 1;`,
    );
    await h.evaluate('editor', `localStorage.setItem('pomu.hostTest', 'kept ' + 42); return 1;`);
    expect(await h.evaluate('main', 'return await window.__hostTestEvent')).toBe('kept 42');
    expect(await h.quit(0)).toBe(0);

    const again = await start(home);
    await petShown(again);
    expect(await again.evaluate('main', `return localStorage.getItem('pomu.hostTest')`)).toBe('kept 42');
  });
});
