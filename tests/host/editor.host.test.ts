// The editor in the real program under Xvfb: opened from the tray and from
// the pet window at a section, and a colour chosen there reaching the pet on
// the desk.
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { useTestDesktop } from './testDesktop';

const { host, shot } = useTestDesktop({ width: 1280, height: 800, strut: 40, host: true });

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
});
