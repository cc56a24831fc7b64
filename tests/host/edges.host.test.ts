// The host under awkward conditions: a second start that sees another
// runtime folder, a Save dialog left open at Quit, the control channel's
// own edges, and calls still running while the program ends.
import { execFile } from 'node:child_process';
import { chmodSync, statSync, writeFileSync } from 'node:fs';
import { createConnection } from 'node:net';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { type Host, hostBinary, newProfile, profileEnv } from './host';
import { useTestDesktop } from './testDesktop';

const run = promisify(execFile);

const { desktop, start } = useTestDesktop();

async function petShown(h: Host): Promise<void> {
  await waitFor('pet window shown', async () => (await h.window('main'))?.viewable);
}

async function editorOpen(h: Host): Promise<void> {
  await h.openEditor(null);
  await waitFor('editor page', () =>
    h.evaluate<boolean>('editor', `return location.pathname === '/editor.html' && document.readyState === 'complete'`),
  );
}

/** Exit status, or "running" when the program is still there after `ms`. */
async function exitWithin(h: Host, ms: number): Promise<number | null | 'running'> {
  return Promise.race([h.exited(), new Promise<'running'>((r) => setTimeout(() => r('running'), ms))]);
}

/** One raw exchange on the control socket: the answers to `lines`. */
function exchange(socketPath: string, lines: unknown[], answers: number): Promise<Array<Record<string, unknown>>> {
  return new Promise((resolve, reject) => {
    const s = createConnection(socketPath);
    let buffer = '';
    const out: Array<Record<string, unknown>> = [];
    s.setEncoding('utf8');
    s.on('connect', () => s.write(lines.map((l) => (typeof l === 'string' ? l : JSON.stringify(l))).join('\n') + '\n'));
    s.on('data', (chunk: string) => {
      buffer += chunk;
      let nl: number;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        out.push(JSON.parse(buffer.slice(0, nl)) as Record<string, unknown>);
        buffer = buffer.slice(nl + 1);
      }
      if (out.length >= answers) {
        s.destroy();
        resolve(out);
      }
    });
    s.on('error', reject);
  });
}

const saveDialogs = async (): Promise<string[]> =>
  (await desktop.x('xdotool', 'search', '--onlyvisible', '--name', '^Save file$').catch(() => '')).split('\n').filter(Boolean);

async function openSaveDialog(h: Host): Promise<void> {
  await h.evaluate(
    'editor',
    `const a = document.createElement('a');
     a.href = URL.createObjectURL(new Blob(['saved by a test'], { type: 'text/plain' }));
     a.download = 'pomu-test.txt';
     document.body.append(a);
     a.click();
     return 1;`,
  );
  await waitFor('the Save dialog', async () => (await saveDialogs()).length > 0, 15_000);
}

describe('single instance', () => {
  it('holds its lock inside the profile, whatever runtime folder a start sees', async () => {
    const home = newProfile();
    const h = await start(home);
    await petShown(h);
    const env = profileEnv(home, desktop);
    delete env.POMU_TEST_CONTROL;
    for (const runtime of [join(home, 'elsewhere'), undefined]) {
      const e = { ...env };
      if (runtime) e.XDG_RUNTIME_DIR = runtime;
      else delete e.XDG_RUNTIME_DIR;
      const code = await run(hostBinary, [], { env: e, timeout: 10_000 }).then(
        () => 0,
        (err: { code?: number }) => err.code ?? -1,
      );
      expect(code, String(runtime)).toBe(0);
    }
    expect(statSync(join(home, 'data/nibbo/webview/dev.nibbo.pet.single')).mode & 0o777).toBe(0o600);
    expect((await h.windows()).filter((w) => w.label === 'main')).toHaveLength(1);
    expect(await h.window('main').then((w) => w?.viewable)).toBe(true);
  });
});

describe('downloads', () => {
  it('Quit while the Save dialog is open ends the program at once with 0', async () => {
    const h = await start();
    await petShown(h);
    await editorOpen(h);
    await openSaveDialog(h);
    // The event loop is not held by the dialog: the pet still answers.
    expect(await h.invoke('main', 'window.scale_factor')).toEqual({ ok: true, value: 1 });
    await h.chooseTray('quit').catch(() => undefined);
    expect(await exitWithin(h, 5000)).toBe(0);
    expect(h.stderr()).not.toMatch(/CRITICAL|Segmentation|Aborted/);
  });

  it('a close request under the open dialog waits for it; Cancel answers the download and the window closes', async () => {
    const h = await start();
    await petShown(h);
    await editorOpen(h);
    await openSaveDialog(h);
    // The dialog is modal to the editor, which stays until it is answered.
    await h.close('editor');
    expect(await h.invoke('main', 'window.scale_factor')).toEqual({ ok: true, value: 1 });
    const [dialog] = await saveDialogs();
    await desktop.x('xdotool', 'windowactivate', '--sync', dialog!).catch(() => '');
    await desktop.x('xdotool', 'key', 'Escape');
    await waitFor('dialog gone', async () => (await saveDialogs()).length === 0);
    expect(await h.close('editor')).toBe(true);
    await waitFor('editor gone', async () => (await h.window('editor')) === undefined);
    expect(await h.window('main').then((w) => w?.viewable)).toBe(true);
    expect(await h.quit()).toBe(0);
    expect(h.stderr()).not.toMatch(/CRITICAL|Segmentation|Aborted/);
  });
});

describe('test control channel', () => {
  it('is a socket only its user may open, even under an open umask', async () => {
    const home = newProfile();
    const wrapper = join(home, 'open-umask');
    writeFileSync(wrapper, `#!/bin/sh\numask 000\nexec '${hostBinary}'\n`);
    chmodSync(wrapper, 0o755);
    const h = await start(home, wrapper);
    const mode = statSync(profileEnv(home, desktop).POMU_TEST_CONTROL!).mode;
    expect(mode & 0o777).toBe(0o600);
    await petShown(h);
  });

  it('answers fields of the wrong type as bad requests and outlives a client that leaves mid-eval', async () => {
    const home = newProfile();
    const h = await start(home);
    await petShown(h);
    const sock = profileEnv(home, desktop).POMU_TEST_CONTROL!;
    const answers = await exchange(
      sock,
      [
        { id: 1, op: 5 },
        { id: 2, op: 'eval', label: 3, script: 'return 1' },
        { id: 3, op: 'eval', label: 'main', script: 7 },
        { id: 4, op: 'quit', status: 'now' },
        { id: 5, op: 'slow_workers', ms: 'long' },
        'not json',
        { id: 6, op: 'windows' },
      ],
      7,
    );
    // One answer to each line, in order.
    expect(answers.map((a) => a.id)).toEqual([1, 2, 3, 4, 5, null, 6]);
    const byId = new Map(answers.map((a) => [a.id, a]));
    for (const id of [1, 2, 3, 4, 5]) {
      expect(byId.get(id)?.ok, String(id)).toBe(false);
      expect(String(byId.get(id)?.error), String(id)).toMatch(/^bad request: /);
    }
    expect(byId.get(null)?.error).toBe('not a JSON object');
    expect(byId.get(6)?.ok).toBe(true);

    // A client asks for a slow evaluation and hangs up before it ends.
    await new Promise<void>((resolve) => {
      const s = createConnection(sock, () => {
        s.write(`${JSON.stringify({ id: 1, op: 'eval', label: 'main', script: 'await new Promise((r) => setTimeout(r, 400)); return 1' })}\n`);
        setTimeout(() => {
          s.destroy();
          resolve();
        }, 50);
      });
    });
    await new Promise((r) => setTimeout(r, 800));
    expect(h.proc.exitCode).toBeNull();
    expect(await h.evaluate('main', 'return 2')).toBe(2);
  });
});

describe('shutdown', () => {
  it('ends with 0 while worker calls and the editor are still busy', async () => {
    const h = await start();
    await petShown(h);
    await editorOpen(h);
    await h.slowWorkers(1500);
    await h.evaluate(
      'main',
      `window.webkit.messageHandlers.pomu.postMessage({ cmd: 'sense', args: { music: false, calls: false, windows: false, fullscreen: false, perch: null } });
       return 1;`,
    );
    expect(await h.quit()).toBe(0);
    expect(h.stderr()).not.toMatch(/CRITICAL|Segmentation|Aborted/);
  });
});
