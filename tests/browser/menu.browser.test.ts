// The pet menu in the real page: opened by right-click and from the keyboard,
// walked with the keys, standing beside or above the pet, the quick capture
// saving a reminder with its In and On picker, the play strip over the pet,
// and the whisper that puts on the dragon costume.
import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage, type PageHandle } from '../harness';
import type { HostPlacement } from '../../pages/desk/placement/hostPlacement';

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

/** The desktop cursor the stand-in host reports. */
const cursor = { x: 5, y: 5 };

async function open(viewport: { width: number; height: number }, screen = monitor(1920, 1080)): Promise<PageHandle> {
  cursor.x = 5;
  cursor.y = 5;
  const h = await openPage('/index.html', {
    viewport,
    transparent: true,
    storage: { 'nibbo.cfg': JSON.stringify({ owner: 'Sam', desk: { roam: false } }) },
    bridge: { 'window.available_monitors': [screen], 'window.current_monitor': screen, 'window.cursor_position': () => ({ ...cursor }) },
  });
  await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  await h.page.evaluate(() => {
    const d = globalThis.__pomuDesk!;
    d.behaviour.life.stop();
    d.behaviour.state.directT = 1e9;
  });
  return h;
}

/** Waits until the menu is open and placed: the window has made room and focus is inside. */
const menuShown = (h: PageHandle) =>
  h.page.waitForFunction(() => {
    const m = document.getElementById('menu')!;
    return !m.hidden && !m.classList.contains('sizing');
  });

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
      await menuShown(h);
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
      await menuShown(h);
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
      await menuShown(h);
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

  it('the reminder picker: a typed phrase switches to In, On takes a date and time, quick times press', async () => {
    const h = await open({ width: 604, height: 560 });
    try {
      await h.page.click('#c', { button: 'right', position: { x: 100, y: 150 } });
      await h.page.getByRole('menuitem', { name: 'Remind me' }).click({ timeout: 5000 });
      const pressed = () =>
        h.page.evaluate(() => [...document.querySelectorAll('#menu [aria-pressed="true"]')].map((b) => b.textContent));
      expect(await pressed()).toEqual(['In', '30 min']);
      const input = h.page.locator('#menu input[aria-label="Personal reminder"]');
      await input.fill('Stretch in 90 minutes');
      expect(await h.page.locator('#menu input[aria-label="minutes from now"]').inputValue()).toBe('90');
      expect(await pressed()).toEqual(['In']);
      await h.page.getByRole('button', { name: 'On', exact: true }).click();
      expect(await input.inputValue()).toBe('Stretch');
      expect(await h.page.locator('#menu input[aria-label="Reminder date"]').isVisible()).toBe(true);
      expect(await h.page.locator('#menu input[aria-label="minutes from now"]').isVisible()).toBe(false);
      await h.page.getByRole('button', { name: 'Tomorrow 9am' }).click();
      expect(await pressed()).toEqual(['On', 'Tomorrow 9am']);
      expect(await h.page.locator('#menu input[aria-label="time of day"]').inputValue()).toBe('09:00');
      expect(await h.page.locator('#menu .capture-status').textContent()).toMatch(/^Tomorrow · /);
      await h.screenshot('menu-capture-on');
      await h.page.getByRole('button', { name: 'Add reminder' }).click();
      const rem = JSON.parse((await h.storage())['nibbo.rem'] ?? '[]') as Array<{ text: string; at: number }>;
      const nine = await h.page.evaluate(() => {
        const d = new Date();
        return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1, 9, 0).getTime();
      });
      expect(rem).toMatchObject([{ text: 'Stretch', at: nine }]);
    } finally {
      await h.close();
    }
  });

  /** Moves the stand-in cursor onto the pet: a point its hit test takes, in desktop px. */
  const onThePet = (h: PageHandle) =>
    h.page.evaluate(() => {
      const p = globalThis.__pomuDesk!.placement as HostPlacement;
      const w = p.window;
      const cx = p.x + w.winW / 2, cy = p.y + w.winH - w.petH / 2;
      for (let r = 0; r < 60; r += 4) for (const [dx, dy] of [[0, r], [0, -r], [r, 0], [-r, 0]] as const) {
        if (p.hit!(dx / w.scale, dy / w.scale)) return { x: Math.round(cx + dx), y: Math.round(cy + dy) };
      }
      return { x: Math.round(cx), y: Math.round(cy) };
    });

  it('the play strip opens when the cursor rests on the pet, names the game under focus, plays and closes', async () => {
    const h = await open({ width: 300, height: 308 }, monitor(1920, 1080));
    try {
      // No scenes of its own meanwhile, and no greetings of the day (the first
      // run's wave, the hourly nod, the bedtime wind-down): their quirks would
      // close the strip.
      await h.page.evaluate(() => {
        const b = globalThis.__pomuDesk!.behaviour;
        b.life.tick = () => {};
        delete b.hooks.dailyClock;
        b.state.directT = 0;
      });
      const strip = () => h.page.evaluate(() => !document.getElementById('shortcuts')!.hidden);
      Object.assign(cursor, await onThePet(h));
      await h.page.waitForFunction(() => !document.getElementById('shortcuts')!.hidden && globalThis.__pomuDesk!.behaviour.ui.stripOpen, null, { timeout: 10_000 });
      const buttons = h.page.locator('#shortcuts .play-strip button');
      expect(await buttons.count()).toBe(8);
      expect(await h.page.locator('#shortcuts .play-strip').getAttribute('aria-label')).toBe('Play on this desk');
      expect(await buttons.nth(4).getAttribute('title')).toBe('Dance · 5');
      expect(await h.page.locator('#shortcuts .strip-line').textContent()).toBe('Choose a game');
      await buttons.nth(4).focus();
      expect(await h.page.locator('#shortcuts .strip-line').textContent()).toBe('Dance · 5');
      const box = await h.page.locator('#shortcuts').boundingBox();
      expect(box!.x).toBeGreaterThanOrEqual(4);
      expect(box!.x + box!.width).toBeLessThanOrEqual(300 - 4);
      await h.screenshot('play-strip');
      // Escape closes it and focus goes back to the pet.
      await h.page.keyboard.press('Escape');
      expect(await strip()).toBe(false);
      expect(await h.page.evaluate(() => document.activeElement?.id)).toBe('c');
      // It comes back once the second has passed, with the cursor still resting there.
      await h.page.waitForFunction(() => !document.getElementById('shortcuts')!.hidden, null, { timeout: 10_000 });
      await h.page.locator('#shortcuts .play-strip button').nth(4).click();
      expect(await strip()).toBe(false);
      expect(await h.page.evaluate(() => globalThis.__pomuDesk!.behaviour.state.quirk)).toBe('dance');
      // Leaving: it stays 0.78 s, then goes.
      await h.page.evaluate(() => {
        const S = globalThis.__pomuDesk!.behaviour.state;
        S.quirk = null;
        S.directT = 0;
      });
      await h.page.waitForFunction(() => !document.getElementById('shortcuts')!.hidden, null, { timeout: 10_000 });
      await h.page.evaluate(() => {
        const root = document.getElementById('shortcuts')!;
        new MutationObserver((_, watch) => {
          if (!root.hidden) return;
          globalThis.__stripGone = Date.now();
          watch.disconnect();
        }).observe(root, { attributes: true, attributeFilter: ['hidden'] });
      });
      const left = Date.now();
      cursor.x = 5;
      cursor.y = 5;
      await h.page.waitForFunction(() => globalThis.__stripGone !== undefined, null, { timeout: 10_000 });
      // Frame time counts the linger, at most 0.2 s a frame: the frame the cursor left in may count whole.
      expect((await h.page.evaluate(() => globalThis.__stripGone!)) - left).toBeGreaterThanOrEqual(780 - 200);
    } finally {
      await h.close();
    }
  });

  it('the whisper: a wrong word tilts the head, the right one puts on the dragon costume', async () => {
    const h = await open({ width: 604, height: 560 });
    try {
      await h.page.click('#c', { button: 'right', position: { x: 100, y: 150 } });
      await h.page.getByRole('menuitem', { name: 'Whisper' }).click({ timeout: 5000 });
      const field = h.page.locator('#reply input[aria-label="Secret word"]');
      expect(await field.getAttribute('type')).toBe('password');
      expect(await field.evaluate((e) => e === document.activeElement)).toBe(true);
      expect(await h.page.locator('#words').textContent()).toBe('Whisper to your pet');
      await h.screenshot('whisper-form');
      await field.fill('dragon');
      await field.press('Enter');
      await h.page.waitForFunction(() => document.getElementById('words')!.textContent === 'Your pet tilts its head.');
      expect(await field.inputValue()).toBe('');
      await field.fill('RAWR');
      await field.press('Enter');
      await h.page.waitForFunction(() => document.getElementById('c')!.dataset['costume'] === 'dragon');
      expect(await h.page.locator('#words').textContent()).toBe('I am your favourite dragon… 💖');
      expect(await h.page.evaluate(() => globalThis.__pomuDesk!.pet().dragon)).toBe(true);
      await h.page.waitForTimeout(1800);
      await h.screenshot('dragon-costume');
      // Ninety seconds on, it comes off.
      await h.page.evaluate(() => {
        globalThis.__pomuDesk!.behaviour.state.costumeT = 0.05;
      });
      await h.page.waitForFunction(() => document.getElementById('c')!.dataset['costume'] === undefined);
      expect(await h.page.evaluate(() => globalThis.__pomuDesk!.pet().dragon)).toBe(false);
    } finally {
      await h.close();
    }
  });

  it('paired: the partner box and the gifts-and-moods page send through the partner side, a refusal says so', async () => {
    const h = await open({ width: 604, height: 560 });
    try {
      await h.page.evaluate(() => {
        const partner = globalThis.__pomuDesk!.behaviour.partner;
        partner.paired = () => true;
        globalThis.__sent = [];
        const sends = (kind: string) => (name: string) => {
          globalThis.__sent!.push(`${kind}:${name}`);
          return name !== 'cake';
        };
        partner.gesture = sends('gesture');
        partner.gift = sends('gift');
        partner.mood = sends('mood');
        partner.waiting = () => ({ gestures: 0, whispers: 0, messages: 0, visitPending: false, ourAnger: true });
      });
      await h.page.click('#c', { button: 'right', position: { x: 100, y: 150 } });
      await menuShown(h);
      expect(await h.page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Message your partner');
      await h.screenshot('menu-paired');
      await h.page.getByRole('menuitem', { name: 'Gifts & moods' }).click();
      const titles = await h.page.evaluate(() => [...document.querySelectorAll('#menu .emoji button')].map((b) => b.getAttribute('title')));
      expect(titles.slice(0, 2)).toEqual(['Send a pat', 'I could use a hug']);
      expect(titles.at(-1)).toBe('Clear my mood');
      await h.screenshot('menu-gifts');
      await h.page.getByRole('menuitem', { name: 'Give cake' }).click();
      expect(await h.page.locator('#menu [role=status]').last().textContent()).toBe('Couldn’t send. Check Together and try again.');
      expect((await menuState(h)).open).toBe(true);
      await h.page.getByRole('menuitem', { name: 'I feel happy' }).click();
      expect((await menuState(h)).open).toBe(false);
      expect(await h.page.evaluate(() => globalThis.__sent)).toEqual(['gift:cake', 'mood:happy']);
    } finally {
      await h.close();
    }
  });
});

declare global {
  // eslint-disable-next-line no-var
  var __sent: string[] | undefined;
  // eslint-disable-next-line no-var
  var __stripGone: number | undefined;
}
