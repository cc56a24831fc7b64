// The editor page in headless Chromium, beside a pet page on the same origin:
// saving, deep links, the theme across windows, and a look at every page.
import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage, type PageHandle } from '../harness';

afterAll(async () => {
  await closeHarness();
});

const VIEW = { width: 900, height: 700 };

async function ready(p: Page): Promise<void> {
  await p.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
}

async function openEditor(hash = '', options: Parameters<typeof openPage>[1] = {}): Promise<PageHandle> {
  const h = await openPage(`/editor.html${hash}`, { viewport: VIEW, ...options });
  await ready(h.page);
  return h;
}

const shown = (p: Page) =>
  p.evaluate(() => ({
    page: document.documentElement.dataset['page'],
    section: document.getElementById('panel')!.dataset['section'],
    hash: location.hash,
    title: document.title,
  }));

const saves = (p: Page) => p.evaluate(() => globalThis.__pomuEditor!.saves);

describe('editor beside the pet page', () => {
  it('changes the configuration and the pet rebuilds once', async () => {
    const pet = await openPage('/index.html', { viewport: { width: 300, height: 330 } });
    await pet.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
    const editor = await pet.openSibling('/editor.html', { viewport: VIEW });
    await ready(editor.page);
    await editor.page.click('nav.sections button[data-name="Appearance"]');
    await editor.page.click('.palette[data-name="Midnight"]');
    await pet.page.waitForFunction(() => globalThis.__pomuDesk!.rebuilds === 1);
    await pet.page.waitForTimeout(400);
    expect(await pet.page.evaluate(() => globalThis.__pomuDesk!.rebuilds)).toBe(1);
    expect(await pet.page.evaluate(() => globalThis.__pomuDesk!.cfg().colors.accent)).toBe('#ffd35e');
    expect(await editor.page.textContent('#side .hint')).toBe('Changes saved');
    expect(editor.errors).toEqual([]);
    await pet.close();
  });

  it('makes one save of three quick changes, and saves a change made just before closing', async () => {
    const h = await openEditor();
    const first = await saves(h.page);
    await h.page.locator('input[placeholder=""]').first().waitFor();
    const name = h.page.getByLabel('Pet name');
    await name.fill('');
    await h.page.waitForFunction((n) => globalThis.__pomuEditor!.saves === n + 1, first);
    const before = first + 1;
    // Three changes within 90 ms of each other: one save.
    await name.evaluate((input: HTMLInputElement) => {
      for (const v of ['A', 'Ab', 'Abc']) {
        input.value = v;
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }
    });
    await h.page.waitForFunction((n) => globalThis.__pomuEditor!.saves > n, before);
    await h.page.waitForTimeout(300);
    expect(await saves(h.page)).toBe(before + 1);
    expect(await h.page.title()).toBe('Pomu - Abc');

    const other = await h.openSibling('/editor.html', { viewport: VIEW });
    await ready(other.page);
    await other.page.getByLabel('Pet name').fill('Quick');
    // With its unload handlers run, close() does not wait for the page to go.
    await other.page.close({ runBeforeUnload: true });
    const storedName = async (): Promise<string> => (JSON.parse((await h.storage())['nibbo.cfg']!) as { name: string }).name;
    await expect.poll(storedName, { timeout: 10_000 }).toBe('Quick');
    await h.close();
  });

  it('opens deep links and keeps an unknown hash', async () => {
    const h = await openEditor('#desk');
    expect(await shown(h.page)).toMatchObject({ page: 'Personalize', section: 'Desk', hash: '', title: 'Pomu - Nibbo' });
    // Resolves after the page's own hashchange listener has run.
    await h.page.evaluate(
      () =>
        new Promise<void>((ok) => {
          addEventListener('hashchange', () => setTimeout(ok), { once: true });
          location.hash = 'bogus';
        }),
    );
    expect(await shown(h.page)).toMatchObject({ page: 'Personalize', hash: '#bogus' });
    await h.close();

    const odd = await openEditor('#bogus');
    expect(await shown(odd.page)).toMatchObject({ page: 'Personalize', section: 'Profile', hash: '#bogus' });
    await odd.page.click('#tabs button:has-text("Gift")');
    expect(await shown(odd.page)).toMatchObject({ page: 'Gift', title: 'Pomu - Gift' });
    await odd.close();
  });

  it('opens the Connect page once when the session flag is set', async () => {
    const h = await openEditor('', { init: "sessionStorage.setItem('tandrel.connect', '1')" });
    expect((await shown(h.page)).page).toBe('Connect');
    expect(await h.page.evaluate(() => sessionStorage.getItem('tandrel.connect'))).toBeNull();
    await h.close();
  });

  it('carries the theme to another editor window', async () => {
    const a = await openEditor('#desk', { colorScheme: 'light' });
    const b = await a.openSibling('/editor.html', { viewport: VIEW });
    await ready(b.page);
    expect(await b.page.evaluate(() => document.documentElement.dataset['theme'])).toBe('light');
    await a.page.click('.seg[aria-label="Panel theme"] button:has-text("Night")');
    expect(await a.page.evaluate(() => document.documentElement.dataset['theme'])).toBe('dark');
    await b.page.waitForFunction(() => document.documentElement.dataset['theme'] === 'dark');
    await a.close();
  });

  it('writes a pending save when disposed and then answers nothing', async () => {
    const a = await openEditor('#desk', { colorScheme: 'light' });
    const b = await a.openSibling('/editor.html', { viewport: VIEW });
    await ready(b.page);
    const saves = await b.page.evaluate(() => {
      const ed = globalThis.__pomuEditor!;
      ed.requestSave();
      const before = ed.saves;
      ed.dispose();
      return { before, after: ed.saves };
    });
    expect(saves.after).toBe(saves.before + 1);
    // Neither another window's theme nor the turn buttons reach it any more.
    const answered = await b.storageEvent('nibbo.theme');
    await a.page.click('.seg[aria-label="Panel theme"] button:has-text("Night")');
    await answered();
    expect(await b.page.evaluate(() => document.documentElement.dataset['theme'])).toBe('light');
    await b.page.click('#turn-right');
    expect(await b.page.evaluate(() => globalThis.__pomuEditor!.preview.turntable.target)).toBe(0);
    expect(b.errors).toEqual([]);
    await a.close();
  });
});

describe('live preview', () => {
  it('turns by keys, buttons and a full-width drag, and a small jiggle plays', async () => {
    const h = await openEditor();
    const p = h.page;
    const turn = () => p.evaluate(() => globalThis.__pomuEditor!.preview.turntable.target);
    await p.focus('#preview');
    await p.keyboard.press('ArrowRight');
    expect(await turn()).toBeCloseTo(Math.PI / 4);
    expect(await p.locator('#front').textContent()).toBe('Face front');
    expect(await p.locator('#front').isEnabled()).toBe(true);
    await p.keyboard.press('Home');
    expect(await turn()).toBeCloseTo(0);
    expect(await p.locator('#front').isDisabled()).toBe(true);
    await p.click('#turn-left');
    expect(await turn()).toBeCloseTo(-Math.PI / 4);
    await p.click('#front');
    const box = (await p.locator('#preview').boundingBox())!;
    const y = box.y + box.height / 2;
    await p.mouse.move(box.x + 1, y);
    await p.mouse.down();
    await p.mouse.move(box.x + 1 + box.width / 2, y, { steps: 4 });
    await p.mouse.move(box.x + 1 + box.width, y, { steps: 4 });
    await p.mouse.up();
    expect(await turn()).toBeCloseTo(2 * Math.PI, 3);
    expect(await p.locator('#front').isDisabled()).toBe(true);
    await p.mouse.move(box.x + 100, y);
    await p.mouse.down();
    await p.mouse.move(box.x + 103, y);
    await p.mouse.up();
    expect(await turn()).toBeCloseTo(2 * Math.PI, 3);
    expect(await p.evaluate(() => globalThis.__pomuEditor!.preview.renders)).toBeGreaterThan(0);
    expect(h.errors).toEqual([]);
    await h.close();
  });

  it('jumps to the target under reduced motion', async () => {
    const h = await openEditor('', { reducedMotion: 'reduce' });
    expect(await h.page.evaluate(() => 'reduced' in document.documentElement.dataset)).toBe(true);
    await h.page.click('#turn-right');
    // The first frame that turns the pet at all puts it at the target.
    await h.page.waitForFunction(() => globalThis.__pomuEditor!.preview.turntable.angle !== 0);
    expect(await h.page.evaluate(() => globalThis.__pomuEditor!.preview.turntable.angle)).toBeCloseTo(Math.PI / 4);
    await h.close();
  });
});

describe('side column', () => {
  const within = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
  /** The preview square's side for a window size: smaller in windows up to 660 px high. */
  const previewSide = (w: number, h: number) => (h <= 660 ? within(0.22 * h, 113, 150) : within(Math.min(0.31 * h, 0.22 * w), 148, 226));
  // Boxes of the column's parts, and whether each turn button is what a click at its centre reaches.
  const measure = (p: Page) =>
    p.evaluate(() => {
      const box = (e: Element) => {
        const r = e.getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: r.height };
      };
      const side = document.getElementById('side')!;
      const name = document.getElementById('petname')!;
      const reached = (id: string) => {
        const r = document.getElementById(id)!.getBoundingClientRect();
        return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.id ?? null;
      };
      return {
        side: box(side),
        scrolls: side.scrollHeight > side.clientHeight,
        parts: [...side.children].map((c) => ({ id: c.id || c.className, ...box(c) })),
        sky: box(document.getElementById('sky')!),
        preview: box(document.getElementById('preview')!),
        buttons: ['turn-left', 'front', 'turn-right'].map((id) => ({ id, reached: reached(id), ...box(document.getElementById(id)!) })),
        nameCut: name.scrollWidth > name.clientWidth || name.scrollHeight > name.clientHeight + 1,
        toolsCut: [...side.querySelectorAll('#desk-tools button')].some((b) => b.scrollWidth > b.clientWidth),
      };
    });

  it('fits every window height down to the smallest, with the turn buttons clear of the sky', async () => {
    const h = await openEditor();
    const p = h.page;
    for (const width of [760, 980]) {
      for (const height of [700, 661, 660, 640, 560, 540]) {
        const at = `${width}×${height}`;
        await p.setViewportSize({ width, height });
        await p.waitForFunction(([w, ht]) => innerWidth === w && innerHeight === ht, [width, height]);
        const m = await measure(p);
        expect(m.scrolls, at).toBe(false);
        expect(m.nameCut, at).toBe(false);
        expect(m.toolsCut, at).toBe(false);
        // The column's parts stand one under the other, none squeezed to nothing.
        for (const [a, b] of m.parts.slice(0, -1).map((x, i) => [x, m.parts[i + 1]!] as const)) {
          expect(b.top, `${at}: ${b.id} under ${a.id}`).toBeGreaterThanOrEqual(a.bottom - 0.5);
          expect(a.height, `${at}: ${a.id}`).toBeGreaterThan(10);
        }
        // The sky is the preview's square; the buttons sit on one line below it, each reachable.
        expect(m.sky, at).toEqual(m.preview);
        expect(m.preview.height, at).toBeCloseTo(previewSide(width, height), 0);
        for (const b of m.buttons) {
          expect(b.reached, `${at}: ${b.id}`).toBe(b.id);
          expect(b.top, `${at}: ${b.id}`).toBeGreaterThanOrEqual(m.preview.bottom);
          expect(b.height, `${at}: ${b.id} on one line`).toBe(m.buttons[0]!.height);
          expect(b.left >= m.side.left && b.right <= m.side.right, `${at}: ${b.id} inside`).toBe(true);
        }
        if (width === 760 && [640, 560, 540].includes(height)) await h.screenshot(`editor-side-${width}x${height}`, '#side');
      }
    }
    // Real clicks, which land only on a button nothing covers, at the smallest size.
    await p.setViewportSize({ width: 760, height: 540 });
    const turn = () => p.evaluate(() => globalThis.__pomuEditor!.preview.turntable.target);
    await p.click('#turn-right');
    expect(await turn()).toBeCloseTo(Math.PI / 4);
    await p.click('#turn-left');
    await p.click('#turn-left');
    expect(await turn()).toBeCloseTo(-Math.PI / 4);
    await p.click('#front');
    expect(await turn()).toBeCloseTo(0);
    const box = (await p.locator('#preview').boundingBox())!;
    await p.mouse.move(box.x + 10, box.y + box.height / 2);
    await p.mouse.down();
    await p.mouse.move(box.x + 10 + box.width / 4, box.y + box.height / 2, { steps: 4 });
    await p.mouse.up();
    expect(await turn()).toBeCloseTo(Math.PI / 2, 3);
    expect(await p.locator('#front').textContent()).toBe('Face front');
    await h.screenshot('editor-side-760x540-turned', '#side');
    await p.click('#front');
    expect(await turn()).toBeCloseTo(0);
    expect(await p.locator('#front').isDisabled()).toBe(true);
    expect(h.errors).toEqual([]);
    await h.close();
  });
});

describe('what the side column shows', () => {
  const look = (p: Page) =>
    p.evaluate(() => ({
      sky: getComputedStyle(document.querySelector('#sky .sky-top')!).stopColor,
      accent: getComputedStyle(document.documentElement).getPropertyValue('--accent').trim(),
      shown: globalThis.__pomuEditor!.preview.shown().colors.accent,
    }));

  it('gives the sky the colour of the pet the preview shows, while the Gift page keeps its own accent', async () => {
    const h = await openEditor();
    const p = h.page;
    const own = await look(p);
    await p.click('#tabs button:has-text("Gift")');
    await p.click('.palette[data-name="Midnight"]');
    await p.waitForFunction(() => globalThis.__pomuEditor!.preview.shown().colors.accent === '#ffd35e');
    const gift = await look(p);
    // A warm sky for the gift's gold accent; the page stays berry.
    expect(gift.sky).not.toBe(own.sky);
    expect(gift.sky).toBe('rgb(244, 220, 154)');
    expect(gift.accent).toBe('#994182');
    await h.screenshot('editor-gift-design-sky', '#side');
    // Opening a gift shows the owner's pet, and so does leaving the page.
    await p.click('.gift-mode button');
    expect(await look(p)).toMatchObject({ sky: own.sky, shown: own.shown });
    await p.click('.gift-mode button');
    expect((await look(p)).sky).toBe(gift.sky);
    await p.click('#tabs button:has-text("Personalize")');
    expect(await look(p)).toEqual(own);
    expect(h.errors).toEqual([]);
    await h.close();
  });

  it('shows the default name while the pet name is blank, and keeps what was typed', async () => {
    const h = await openEditor();
    const p = h.page;
    const named = () => p.evaluate(() => [document.getElementById('petname')!.textContent, document.title]);
    for (const typed of ['', '   ']) {
      await p.getByLabel('Pet name').fill(typed);
      await expect.poll(async () => JSON.parse((await h.storage())['nibbo.cfg'] ?? '{}').name).toBe(typed);
      expect(await named()).toEqual(['Nibbo', 'Pomu - Nibbo']);
      expect(await p.getByLabel('Pet name').inputValue()).toBe(typed);
    }
    await p.getByLabel('Pet name').fill('Pip');
    await expect.poll(named).toEqual(['Pip', 'Pomu - Pip']);
    // A gift without a name yet is shown under the default name too.
    await p.click('#tabs button:has-text("Gift")');
    await p.getByLabel('Pet name').fill('');
    expect(await named()).toEqual(['Nibbo', 'Pomu - Gift']);
    await h.close();
  });
});

describe('every page in both themes', () => {
  it('draws without errors', async () => {
    for (const theme of ['light', 'dark'] as const) {
      const h = await openEditor('', { colorScheme: theme });
      for (const section of ['Profile', 'Desk', 'Appearance', 'Personality', 'Care', 'Senses', 'Behaviour']) {
        await h.page.click(`nav.sections button[data-name="${section}"]`);
        await h.page.waitForTimeout(60);
        await h.screenshot(`editor-${theme}-${section.toLowerCase()}`);
      }
      for (const page of ['Together', 'Plan', 'Memories', 'Connect', 'Gift']) {
        await h.page.click(`#tabs button:has-text("${page}")`);
        await h.page.waitForTimeout(60);
        await h.screenshot(`editor-${theme}-${page.toLowerCase()}`);
      }
      for (const [tab, step] of [['Plan', 'Reminders'], ['Gift', 'Letters'], ['Gift', 'Ready']] as const) {
        await h.page.click(`#tabs button:has-text("${tab}")`);
        await h.page.click(tab === 'Plan' ? `nav.sections button:has-text("${step}")` : `.gift-steps button:has-text("${step}")`);
        if (step === 'Letters') await h.page.getByLabel('Include gift letters').check();
        await h.page.waitForTimeout(60);
        await h.screenshot(`editor-${theme}-${tab.toLowerCase()}-${step.toLowerCase()}`);
      }
      await h.page.click('.gift-mode button');
      await h.screenshot(`editor-${theme}-gift-open`);
      expect(h.errors).toEqual([]);
      await h.close();
    }
  }, 120_000);
});
