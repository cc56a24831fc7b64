// The pet menu in the real page: opened by right-click and from the keyboard,
// walked with the keys, standing beside or above the pet, and the quick
// capture saving a reminder.
import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage, type PageHandle } from '../harness';

afterAll(async () => {
  await closeHarness();
});

const monitor = (width: number, height: number) => ({
  name: 'Test-1',
  position: { x: 0, y: 0 },
  size: { width, height },
  scaleFactor: 1,
  workArea: { position: { x: 0, y: 0 }, size: { width, height: height - 48 } },
});

async function open(viewport: { width: number; height: number }, screen = monitor(1920, 1080)): Promise<PageHandle> {
  const h = await openPage('/index.html', {
    viewport,
    transparent: true,
    storage: { 'nibbo.cfg': JSON.stringify({ owner: 'Sam' }) },
    bridge: { 'window.available_monitors': [screen], 'window.current_monitor': screen, 'window.cursor_position': { x: 5, y: 5 } },
  });
  await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  await h.page.evaluate(() => {
    const d = globalThis.__pomuDesk!;
    d.behaviour.life.stop();
    d.behaviour.state.directT = 1e9;
  });
  return h;
}

const menuState = (h: PageHandle) =>
  h.page.evaluate(() => {
    const m = document.getElementById('menu')!;
    const r = m.getBoundingClientRect();
    return {
      open: !m.hidden,
      position: m.dataset['position'] ?? '',
      left: r.left, right: r.right, top: r.top, bottom: r.bottom,
      focused: document.activeElement?.textContent ?? document.activeElement?.id ?? '',
      activeId: document.activeElement?.id ?? '',
      zoom: globalThis.__pomuDesk!.menu!.view.zoom,
      items: [...m.querySelectorAll('.grid [role=menuitem]')].map((b) => b.textContent),
    };
  });

describe('pet menu', () => {
  it('right-click opens it beside the pet; keys walk it, Escape closes and focus returns to the pet', async () => {
    const h = await open({ width: 604, height: 560 });
    try {
      await h.page.click('#c', { button: 'right', position: { x: 100, y: 150 } });
      await h.page.waitForFunction(() => !document.getElementById('menu')!.hidden);
      await h.page.waitForTimeout(100);
      let s = await menuState(h);
      expect(s.items).toEqual(['Together', 'Add task', 'Remind me', 'Play', 'Whisper', 'Focus', 'Quiet mode', 'My jar', 'Night', 'Mute chirps', 'Settings']);
      expect(['left', 'right']).toContain(s.position);
      expect(s.left).toBeGreaterThanOrEqual(6);
      expect(s.right).toBeLessThanOrEqual(604 - 6);
      expect(s.focused).toBe('Play');
      expect(await h.page.locator('#menu [role=menu]').count()).toBeGreaterThan(0);
      await h.screenshot('menu-beside');
      // Tab from the last control wraps to the first.
      const count = await h.page.locator('#menu button').count();
      await h.page.locator('#menu button').last().focus();
      await h.page.keyboard.press('Tab');
      expect(await h.page.evaluate(() => document.activeElement === document.querySelector('#menu button'))).toBe(true);
      expect(count).toBeGreaterThan(10);
      // 5 does nothing on the pet while the menu is open.
      await h.page.keyboard.press('5');
      expect(await h.page.evaluate(() => globalThis.__pomuDesk!.behaviour.state.quirk)).toBeNull();
      await h.page.keyboard.press('Escape');
      s = await menuState(h);
      expect(s.open).toBe(false);
      expect(s.activeId).toBe('c');
      // With the menu closed 5 dances; Down opens the menu again.
      await h.page.keyboard.press('5');
      expect(await h.page.evaluate(() => globalThis.__pomuDesk!.behaviour.state.quirk)).toBe('dance');
      await h.page.keyboard.press('ArrowDown');
      expect((await menuState(h)).open).toBe(true);
    } finally {
      await h.close();
    }
  });

  it('the capture page saves "Take a break in 15m" and the pet says its time', async () => {
    const h = await open({ width: 604, height: 560 });
    try {
      await h.page.click('#c', { button: 'right', position: { x: 100, y: 150 } });
      await h.page.waitForFunction(() => !document.getElementById('menu')!.hidden);
      await h.page.waitForTimeout(100);
      await h.page.getByRole('menuitem', { name: 'Remind me' }).click({ timeout: 5000 });
      const input = h.page.locator('#menu input[aria-label="Personal reminder"]');
      expect(await input.evaluate((e) => e === document.activeElement)).toBe(true);
      await input.fill('Take a break in 15m');
      expect(await h.page.locator('#menu .capture-status').textContent()).toMatch(/^Today · |^Tomorrow · /);
      await h.screenshot('menu-capture');
      await input.press('Enter');
      expect((await menuState(h)).open).toBe(false);
      const rem = JSON.parse((await h.storage())['nibbo.rem'] ?? '[]') as Array<{ text: string; at: number; reask: number; tries: number }>;
      expect(rem).toMatchObject([{ text: 'Take a break', reask: 10, tries: 1 }]);
      const now = await h.page.evaluate(() => Date.now());
      expect(Math.abs(rem[0]!.at - (now + 15 * 60000))).toBeLessThan(10000);
      expect(await h.page.locator('#words').textContent()).toMatch(/ · /);
    } finally {
      await h.close();
    }
  });

  it('answers a remote request with an id; a stale one is ignored', async () => {
    const h = await open({ width: 604, height: 560 });
    try {
      const status = await h.page.evaluate(() => {
        const d = globalThis.__pomuDesk!;
        const out: Array<string | null> = [];
        d.menu!.ask(JSON.stringify({ at: Date.now() - 6000, id: '00000000000000aa', gesture: 'hug' }));
        out.push(localStorage.getItem('nibbo.ask.status'));
        // Without the partner link a gesture cannot be sent.
        d.menu!.ask(JSON.stringify({ at: Date.now(), id: '00000000000000ab', gesture: 'hug' }));
        out.push(localStorage.getItem('nibbo.ask.status'));
        d.menu!.ask(JSON.stringify({ at: Date.now(), action: 'home' }));
        out.push(localStorage.getItem('nibbo.ask.status'));
        return out;
      });
      const answer = JSON.stringify({ id: '00000000000000ab', status: 'unavailable' });
      expect(status).toEqual([null, answer, answer]);
    } finally {
      await h.close();
    }
  });

  it('on a small screen the menu stands above and the pet shrinks', async () => {
    // A screen no wider than the window: it cannot grow sideways.
    const h = await open({ width: 300, height: 308 }, monitor(300, 356));
    try {
      await h.page.click('#c', { button: 'right', position: { x: 100, y: 150 } });
      await h.page.waitForFunction(() => !document.getElementById('menu')!.hidden);
      await h.page.waitForTimeout(100);
      const s = await menuState(h);
      expect(s.position).toBe('above');
      expect(s.top).toBeGreaterThanOrEqual(6);
      expect(s.zoom).toBeGreaterThanOrEqual(0.12);
      expect(s.zoom).toBeLessThan(1);
      await h.screenshot('menu-above-small');
    } finally {
      await h.close();
    }
  });
});
