// The editor in the real program under Xvfb: opened from the tray and from
// the pet window at a section, a colour chosen there reaching the pet on the
// desk, the preview turned by real clicks in the smallest window, and a gift
// file saved through the Save dialog.
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { useTestDesktop } from './testDesktop';

const files = useTestDesktop({ width: 1280, height: 800, strut: 40, host: true });
const { host, shot, desktop } = files;

async function editorReady(): Promise<void> {
  await waitFor('the editor window', async () => (await host.windows()).some((w) => w.label === 'editor' && w.viewable), 20_000);
  await waitFor('the editor page', () => host.evaluate<boolean>('editor', 'return globalThis.__pomuEditor?.preview.ready === true;').catch(() => false), 20_000);
}

const shown = () =>
  host.evaluate<{ page: string; section: string; hash: string; title: string; focus: string }>(
    'editor',
    `return { page: document.documentElement.dataset.page, section: document.getElementById('panel').dataset.section,
      hash: location.hash, title: document.title, focus: document.activeElement ? document.activeElement.id : '' };`,
  );

describe('editor in the program', () => {
  it('opens from the tray at the desk settings', async () => {
    await waitFor('the tray', async () => (await host.tray()).length > 0, 20_000);
    await host.chooseTray('desk');
    await editorReady();
    await waitFor('the Desk section', async () => (await shown()).section === 'Desk', 10_000);
    expect(await shown()).toMatchObject({ page: 'Personalize', section: 'Desk', hash: '', title: 'Pomu - Nibbo' });
    // The window takes the page's title.
    await waitFor('the window title', async () => (await host.windows()).find((w) => w.label === 'editor')?.title === 'Pomu - Nibbo', 10_000);
  });

  it('sends a colour to the pet on the desk within a second', async () => {
    const before = await host.evaluate<number>('main', 'return globalThis.__pomuDesk.rebuilds;');
    // Both pages note the time themselves (one clock), so slow calls from here do not count.
    await host.evaluate(
      'main',
      `const root = document.documentElement;
       globalThis.__accentAt = 0;
       new MutationObserver((_, watch) => {
         if (root.style.getPropertyValue('--pet') !== '#58b368') return;
         globalThis.__accentAt = Date.now();
         watch.disconnect();
       }).observe(root, { attributes: true, attributeFilter: ['style'] });
       return 0;`,
    );
    const t0 = await host.evaluate<number>(
      'editor',
      `document.querySelector('nav.sections button[data-name="Appearance"]').click();
       const box = [...document.querySelectorAll('label.colour')].find((l) => l.textContent === 'Accent');
       const input = box.querySelector('input');
       input.value = '#58b368';
       const t0 = Date.now();
       input.dispatchEvent(new Event('input', { bubbles: true }));
       return t0;`,
    );
    await waitFor('the pet in its new colour', () => host.evaluate<boolean>('main', "return globalThis.__pomuDesk.cfg().colors.accent === '#58b368';"), 10_000);
    const shown = await waitFor('the colour on the pet', () => host.evaluate<number>('main', 'return globalThis.__accentAt;'), 10_000);
    expect(shown - t0).toBeLessThan(1000);
    expect(await host.evaluate<number>('main', 'return globalThis.__pomuDesk.rebuilds;')).toBe(before + 1);
    expect(await host.evaluate<string>('editor', "return document.querySelector('#side .hint').textContent;")).toBe('Changes saved');
    await new Promise((r) => setTimeout(r, 500));
    shot('editor-host-colour');
  });

  it('opens at the asked place when the pet window asks', async () => {
    expect(await host.invoke('main', 'open_editor', { page: 'task' })).toEqual({ ok: true, value: null });
    await waitFor('the Plan page', async () => (await shown()).page === 'Plan', 10_000);
    expect(await shown()).toMatchObject({ page: 'Plan', section: 'Tasks', hash: '', focus: 'new-task' });
  });

  it('turns the preview by real clicks on its buttons and by a drag in the smallest window', async () => {
    await host.openEditor(null);
    await editorReady();
    const xid = (await host.window('editor'))!.xid!;
    await desktop.x('xdotool', 'windowsize', String(xid), '760', '540');
    await waitFor('the smallest editor', () => host.evaluate<boolean>('editor', 'return innerWidth === 760 && innerHeight === 540;'), 10_000);
    const turn = () => host.evaluate<{ target: number; front: string; disabled: boolean }>(
      'editor',
      `const f = document.getElementById('front');
       return { target: globalThis.__pomuEditor.preview.turntable.target, front: f.textContent, disabled: f.disabled };`,
    );
    // Screen points of the page's elements: the web view fills the window.
    const at = async (id: string) => {
      const box = await host.evaluate<{ x: number; y: number; width: number; height: number }>(
        'editor',
        `const r = document.getElementById('${id}').getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };`,
      );
      const w = desktop.geometry(xid);
      return { x: Math.round(w.x + box.x + box.width / 2), y: Math.round(w.y + box.y + box.height / 2), width: box.width };
    };
    const click = async (id: string) => {
      const p = await at(id);
      await desktop.x('xdotool', 'mousemove', String(p.x), String(p.y), 'click', '1');
    };
    await click('turn-right');
    await waitFor('a turn right', async () => Math.abs((await turn()).target - Math.PI / 4) < 1e-6, 5000);
    await click('turn-left');
    await click('turn-left');
    await waitFor('two turns left', async () => Math.abs((await turn()).target + Math.PI / 4) < 1e-6, 5000);
    expect(await turn()).toMatchObject({ front: 'Face front', disabled: false });
    await click('front');
    await waitFor('facing front', async () => (await turn()).disabled, 5000);
    expect((await turn()).target).toBeCloseTo(0, 6);
    shot('editor-host-smallest');

    // A drag by a quarter of the preview's width turns it a quarter turn.
    const p = await at('preview');
    const path = [0, 10, 20, 30].map((dx) => ['mousemove', String(p.x - 20 + dx), String(p.y)]).flat();
    const end = String(p.x - 20 + Math.round(p.width / 4));
    await desktop.x('xdotool', 'mousemove', String(p.x - 20), String(p.y), 'mousedown', '1', ...path, 'mousemove', end, String(p.y), 'mouseup', '1');
    await waitFor('a quarter turn by drag', async () => Math.abs((await turn()).target - Math.PI / 2) < 0.1, 5000);
    expect(await turn()).toMatchObject({ front: 'Face front', disabled: false });
    await new Promise((r) => setTimeout(r, 600));
    shot('editor-host-dragged');
    await click('front');
    await waitFor('facing front after the drag', async () => (await turn()).disabled, 5000);
  });

  it('says the gift file is saved only once the Save dialog has written it', async () => {
    await host.openEditor(null);
    await editorReady();
    // The Save dialog opens in the profile's home, which holds no downloads folder.
    const file = join(files.home, 'Pomu-gift.tandrel-gift');
    rmSync(file, { force: true });
    const status = () => host.evaluate<string>('editor', "return document.querySelector('.gift .status').textContent;");
    await host.evaluate(
      'editor',
      `document.querySelector('#tabs .tab.berry').click();
       [...document.querySelectorAll('.gift-steps button')].find((b) => b.textContent.includes('Ready')).click();
       globalThis.__outcomes = [];
       addEventListener('pomu-download', (e) => globalThis.__outcomes.push(e.detail.outcome));
       return 1;`,
    );
    const dialogs = async () => (await desktop.x('xdotool', 'search', '--onlyvisible', '--name', '^Save file$').catch(() => '')).split('\n').filter(Boolean);
    const answer = async (key: string, outcome: string) => {
      await host.evaluate('editor', `[...document.querySelectorAll('.ready button')].find((b) => b.textContent === 'Save gift file').click(); return 1;`);
      const [dialog] = await waitFor('the Save dialog', async () => ((await dialogs()).length ? dialogs() : undefined), 15_000);
      // Nothing is said while the owner is still choosing.
      expect(await status()).toBe('');
      await desktop.x('xdotool', 'windowactivate', '--sync', dialog!).catch(() => '');
      await desktop.x('xdotool', 'key', key);
      await waitFor(`the download ${outcome}`, () => host.evaluate<boolean>('editor', `return globalThis.__outcomes.at(-1) === '${outcome}';`), 15_000);
    };
    await answer('Escape', 'cancelled');
    expect(await status()).toBe('');
    expect(existsSync(file)).toBe(false);
    await answer('Return', 'saved');
    await waitFor('the saved message', async () => (await status()) === 'Gift file saved. Send it with the Pomu installer.', 5000);
    expect(JSON.parse(readFileSync(file, 'utf8'))).toMatchObject({ format: 'tandrel-gift', version: 1, pet: { name: 'Nibbo' } });
    // A moment for the window to repaint after the dialog, for the picture only.
    await new Promise((r) => setTimeout(r, 500));
    shot('editor-host-gift-saved');
  });
});
