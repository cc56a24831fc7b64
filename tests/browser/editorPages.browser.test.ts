// The editor's pages at work in headless Chromium: a gift made in one
// profile and opened in another, the reaction cards, and the Plan page while
// the desk changes a reminder underneath it.
import { readFile } from 'node:fs/promises';
import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage, type PageHandle } from '../harness';

afterAll(async () => {
  await closeHarness();
});

const VIEW = { width: 900, height: 760 };

async function openEditor(hash = '', storage: Record<string, string> = {}, clockAt?: number): Promise<PageHandle> {
  const h = await openPage(`/editor.html${hash}`, { viewport: VIEW, storage, clockAt });
  await h.page.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
  return h;
}

const status = (p: Page, sel = '.gift .status') => p.locator(sel).textContent();

describe('gifts', () => {
  it('makes a gift file that opens in another profile with the recipient’s own settings kept', async () => {
    const giver = await openEditor();
    const p = giver.page;
    await p.click('#tabs button:has-text("Gift")');
    await p.getByLabel('Pet name').fill('Pip');
    await p.click('.palette[data-name="Midnight"]');
    await p.waitForFunction(() => globalThis.__pomuEditor!.preview.shown().colors.accent === '#ffd35e');
    await p.click('button:has-text("Next: Letters")');
    await p.getByLabel('Include gift letters').check();
    await p.getByLabel('Gift letter 1').fill('Hi {owner}, love from {giver}');
    await p.click('button:has-text("Next: Ready")');
    expect(await p.locator('.ready dd').allTextContents()).toEqual(['friend', 'Pip', '1']);
    const [download] = await Promise.all([p.waitForEvent('download'), p.click('button:has-text("Save gift file")')]);
    expect(download.suggestedFilename()).toBe('Pomu-gift.tandrel-gift');
    const file = await readFile((await download.path())!, 'utf8');
    await expect.poll(() => status(p)).toBe('Gift file saved. Send it with the Pomu installer.');
    // The owner's own pet is untouched by the draft.
    expect(JSON.parse((await giver.storage())['nibbo.cfg'] ?? '{"name":"Nibbo"}').name).toBe('Nibbo');
    await giver.close();

    const own = { senses: { music: false, calls: false, dance: false }, care: { water: true }, desk: { corner: 'right' }, fps: { awake: 20 }, owner: 'Sam', cards: [{ when: 'poke', do: 'wave' }], name: 'Mine' };
    const pet = await openPage('/index.html', { viewport: { width: 300, height: 330 }, storage: { 'nibbo.cfg': JSON.stringify(own) } });
    await pet.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
    let loads = 0;
    pet.page.on('load', () => loads++);
    const getter = await pet.openSibling('/editor.html', { viewport: VIEW });
    await getter.page.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
    const g = getter.page;
    await g.click('#tabs button:has-text("Gift")');
    await g.click('button:has-text("Open a gift")');
    const chooser = g.getByLabel('Gift file');
    const open = async (name: string, buffer: Buffer) => {
      await chooser.setInputFiles({ name, mimeType: 'application/json', buffer });
      await g.click('button:has-text("Open gift")');
      await g.waitForFunction(() => (document.querySelector('.gift .status')?.textContent ?? '') !== '');
      const text = await status(g);
      await g.evaluate(() => (document.querySelector('.gift .status')!.textContent = ''));
      return text;
    };
    expect(await open('big.tandrel-gift', Buffer.alloc(250001, 32))).toBe('This gift file is too large.');
    expect(await open('odd.tandrel-gift', Buffer.from('{"format":"tandrel-gift","version":1,"pet":[]}'))).toBe('Choose a Pomu gift file.');
    expect(await open('text.tandrel-gift', Buffer.from('hello'))).toBe('Choose a Pomu gift file.');
    expect(JSON.parse((await getter.storage())['nibbo.cfg']!).name).toBe('Mine');
    // The pet window may reload and greet its new pet before the stored state is read back, so
    // what the editor itself wrote is what shows the reset.
    await g.evaluate(() => {
      const writes: string[] = [];
      (globalThis as { __stateWrites?: string[] }).__stateWrites = writes;
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key: string, value: string) {
        if (key === 'nibbo.state') writes.push(value);
        setItem.call(this, key, value);
      };
    });
    expect(await open('Pomu-gift.tandrel-gift', Buffer.from(file))).toBe('Your gift is open.');
    const stateWrites = await g.evaluate(() => (globalThis as { __stateWrites?: string[] }).__stateWrites ?? []);

    const stored = await getter.storage();
    const cfg = JSON.parse(stored['nibbo.cfg']!);
    expect(cfg).toMatchObject({ name: 'Pip', owner: 'friend', notes: ['Hi {owner}, love from {giver}'], senses: { music: false, calls: false }, desk: { corner: 'right' }, fps: { awake: 20 } });
    expect(cfg.colors.accent).toBe('#ffd35e');
    expect(cfg.cards).toEqual([{ when: 'poke', do: 'wave', mood: '', say: '', emote: '' }]);
    expect(stateWrites.length).toBeGreaterThan(0);
    expect(JSON.parse(stateWrites.at(-1)!)).toMatchObject({ intro: false, queue: [], noteAt: 0 });
    expect(stored['nibbo.cmd']).toMatch(/^gift-open:\d+$/);
    // The pet window reloads with the new pet.
    await expect.poll(() => loads).toBeGreaterThan(0);
    await pet.page.waitForFunction(() => globalThis.__pomuDesk?.cfg().name === 'Pip');
    expect(getter.errors).toEqual([]);
    await pet.close();
  }, 120_000);

  it('says the gift file is saved only once the Save dialog has written it', async () => {
    const h = await openPage('/editor.html', { viewport: VIEW, downloads: 'hold' });
    const p = h.page;
    await p.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
    await p.click('#tabs button:has-text("Gift")');
    await p.click('.gift-steps button:has-text("Ready")');
    const save = async () => {
      const [d] = await Promise.all([p.waitForEvent('download'), p.click('button:has-text("Save gift file")')]);
      return d.url();
    };
    // Each answer of the dialog, with what the page says meanwhile and after.
    for (const [outcome, says] of [
      ['cancelled', ''],
      ['saved', 'Gift file saved. Send it with the Pomu installer.'],
      ['failed', 'The gift file could not be saved.'],
      ['cancelled', ''],
    ] as const) {
      const url = await save();
      expect(await status(p), `${outcome}: dialog open`).toBe('');
      await h.reportDownload(url, outcome);
      await expect.poll(() => status(p), { message: outcome }).toBe(says);
      expect(await p.locator('.gift .status').evaluate((e) => e.classList.contains('problem'))).toBe(outcome === 'failed');
    }
    // Reports of other files are not this file's: only its own answer counts.
    const url = await save();
    await h.reportDownload('blob:elsewhere', 'saved');
    await h.reportDownload(`${url}0`, 'saved');
    await h.reportDownload(url, 'failed');
    await expect.poll(() => status(p)).toBe('The gift file could not be saved.');
    expect(h.errors).toEqual([]);
    await h.close();
  });
});

describe('reaction cards', () => {
  it('turns the list into a selection list at seven cards, and undo puts a card back in its place', async () => {
    const h = await openEditor();
    const p = h.page;
    await p.click('nav.sections button[data-name="Behaviour"]');
    expect(await p.locator('.reaction-list button').allTextContents()).toEqual(['1 · Hop', '2 · Giggle', '3 · Tilt', '4 · Twirl']);
    await p.click('.reaction-list button:has-text("3 · Tilt")');
    await p.click('.reaction-footer button:has-text("Remove")');
    expect(await p.locator('.reaction-notice').textContent()).toContain('Reaction removed.');
    expect(await p.evaluate(() => document.activeElement?.textContent)).toBe('Undo');
    await p.keyboard.press('Enter');
    expect(await p.locator('.reaction-list button').allTextContents()).toEqual(['1 · Hop', '2 · Giggle', '3 · Tilt', '4 · Twirl']);
    expect(await p.locator('.reaction-list button[aria-pressed="true"]').textContent()).toBe('3 · Tilt');
    for (let i = 0; i < 3; i++) await p.click('button:has-text("Add reaction")');
    expect(await p.locator('.reaction-list select').count()).toBe(1);
    expect(await p.locator('.reaction-list select').inputValue()).toBe('6');
    await p.getByLabel('Movement').selectOption('busy');
    expect(await p.locator('.reaction-footer .play-desk').isVisible()).toBe(true);
    await p.click('.reaction-footer .play-desk');
    expect(JSON.parse((await h.storage())['nibbo.ask']!)).toMatchObject({ scene: 'busy' });
    await p.getByLabel('Movement').selectOption('hop');
    expect(await p.locator('.reaction-footer .play-desk').isVisible()).toBe(false);
    await p.getByLabel('What I say').fill('hi {owner}');
    await p.click('.reaction-footer button:has-text("Preview")');
    await p.waitForFunction(() => document.getElementById('say')?.textContent === 'hi friend');
    await p.click('button:has-text("Restore original reactions")');
    await p.click('button:has-text("Restore all")');
    await expect.poll(async () => JSON.parse((await h.storage())['nibbo.cfg']!).cards).toHaveLength(53);
    expect(await p.getByLabel('When this happens').inputValue()).toBe('poke');
    expect(h.errors).toEqual([]);
    await h.close();
  });
});

describe('plan', () => {
  it('adds a task from the deep link and refuses to save a reminder the desk snoozed meanwhile', async () => {
    // A reminder 20 minutes on falls on the same day: the page's clock stands at a midday.
    const noon = new Date(2027, 5, 15, 12, 0).getTime();
    const at = noon + 3600000;
    const h = await openEditor('#task', { 'nibbo.rem': JSON.stringify([{ id: 'r1', text: 'Stretch', at, ch: 5 }]) }, noon);
    const p = h.page;
    expect(await p.evaluate(() => document.activeElement?.id)).toBe('new-task');
    await p.keyboard.type('Water the plants');
    await p.keyboard.press('Enter');
    await p.waitForSelector('.task-row');
    expect(await p.locator('.task-title').inputValue()).toBe('Water the plants');
    expect(await p.evaluate(() => document.activeElement?.id)).toBe('new-task');

    await p.evaluate(() => (location.hash = 'reminder'));
    await p.waitForSelector('.reminder-item');
    await p.click('button[aria-label="Edit reminder"]');
    expect(await p.evaluate(() => document.activeElement?.id)).toBe('remind-text');
    // The desk snoozes it while the form is open.
    const desk = await h.openSibling('/__harness/blank.html');
    const snoozed = await h.storageEvent('nibbo.rem');
    await desk.page.evaluate((t) => localStorage.setItem('nibbo.rem', JSON.stringify([{ id: 'r1', text: 'Stretch', at: t + 600000, ch: Date.now() }])), at);
    await snoozed();
    await p.click('button:has-text("Save changes")');
    expect(await p.locator('.plan-notice').textContent()).toBe('This reminder changed. Cancel and reopen it to edit.');
    await p.click('button:has-text("Cancel edit")');
    await p.getByLabel('What to remind').fill('Call mum in 20m');
    expect(await p.getByLabel('minutes from now').inputValue()).toBe('20');
    await p.click('button:has-text("Add reminder")');
    await p.waitForFunction(() => document.querySelectorAll('.reminder-item').length === 2);
    expect(await p.locator('.plan-notice').textContent()).toMatch(/^Saved for Today · /);
    await h.screenshot('editor-plan-reminders');
    expect(h.errors).toEqual([]);
    await h.close();
  });

  it('redraws for the desk’s task changes, but not under the owner’s typing', async () => {
    const h = await openEditor('#task');
    const desk = await h.openSibling('/__harness/blank.html');
    const write = (t: string) => desk.page.evaluate((text) => localStorage.setItem('nibbo.personalTasks', JSON.stringify([{ id: 'd1', t: text, ch: Date.now() }])), t);
    await h.page.keyboard.type('half typed');
    const written = await h.storageEvent('nibbo.personalTasks');
    await write('from the desk');
    await written();
    await h.page.waitForTimeout(150);
    expect(await h.page.locator('.task-row').count()).toBe(0);
    expect(await h.page.getByLabel('New personal task').inputValue()).toBe('half typed');
    await h.page.click('#panel h2');
    await write('from the desk again');
    await h.page.waitForSelector('.task-row');
    expect(await h.page.locator('.task-title').inputValue()).toBe('from the desk again');
    expect(await h.page.getByLabel('New personal task').inputValue()).toBe('half typed');
    await h.close();
  });

  it('takes a reminder drafted on the desk', async () => {
    const h = await openEditor();
    const desk = await h.openSibling('/__harness/blank.html');
    await desk.load('pages/shared/handoff.ts');
    await desk.page.evaluate(() => {
      const m = globalThis.__mods!['pages/shared/handoff.ts'] as typeof import('../../pages/shared/handoff');
      m.offerHandoff(m.PLAN_DRAFT_CHANNEL, { kind: 'reminder', text: 'Call mum', when: 'tomorrow' });
    });
    await h.page.evaluate(() => (location.hash = 'plan-draft'));
    await h.page.waitForFunction(() => (document.getElementById('remind-text') as HTMLInputElement | null)?.value === 'Call mum');
    expect(await h.page.evaluate(() => document.activeElement?.id)).toBe('remind-text');
    expect(await h.page.getByLabel('time of day').inputValue()).toBe('09:00');
    expect(await h.page.locator('.quick-times button[aria-pressed="true"]').textContent()).toBe('Tomorrow 9am');
    // Nothing on offer: the page says where to get the draft again.
    await h.page.evaluate(() => (location.hash = 'plan-draft'));
    await h.page.waitForFunction(() => document.querySelector('.plan-notice')?.textContent === 'Reopen the draft from your desk.');
    await h.close();
  });
});

describe('forms that line up', () => {
  // The controls that stand in one row, by page: their heights and their visible captions.
  const row = (p: Page, sel: string) =>
    p.locator(sel).first().evaluate((r) => ({
      heights: [...r.querySelectorAll('select, input:not([type=checkbox]):not([type=range])')]
        .filter((c) => c.getClientRects().length > 0)
        .map((c) => Math.round(c.getBoundingClientRect().height)),
      captions: [...r.querySelectorAll('.field > .label')].map((l) => (l as HTMLElement).innerText),
    }));

  it('shows each row’s lists and fields at one height under capitalised captions', async () => {
    const h = await openEditor('#reminder');
    const p = h.page;
    await p.click('.miss summary');
    expect(await row(p, '.picker')).toEqual({ heights: [34, 34, 34], captions: ['When', 'Repeat'] });
    // "Ask again after" is said once, over its own list.
    expect(await row(p, '.miss')).toEqual({ heights: [34, 34], captions: ['Ask again after', 'How many times'] });
    expect(await p.locator('.miss').evaluate((m) => [...m.querySelectorAll('*')].filter((e) => (e as HTMLElement).innerText?.toLowerCase() === 'ask again after').length)).toBe(1);
    await p.click('nav.sections button:has-text("Tasks")');
    expect(await row(p, '.task-form')).toEqual({ heights: [34, 34], captions: ['New personal task', 'Task repeat'] });
    await p.click('#tabs button:has-text("Personalize")');
    await p.click('button:has-text("+ Add a special day")');
    expect(await row(p, '.special-date')).toEqual({ heights: [34, 34, 34], captions: ['Message', 'Month', 'Day'] });
    await p.click('nav.sections button[data-name="Senses"]');
    expect(await row(p, '.city')).toEqual({ heights: [34], captions: ['City'] });
    // Accessible names stay as they are.
    expect(await p.getByLabel('city').count()).toBe(1);

    // Every slider of the Care section stands in one column, switch beside it or not.
    await p.click('nav.sections button[data-name="Care"]');
    const edges = await p.locator('.range input').evaluateAll((all) => all.map((r) => [Math.round(r.getBoundingClientRect().left), Math.round(r.getBoundingClientRect().right)]));
    expect(edges.length).toBeGreaterThan(5);
    expect(new Set(edges.map((e) => e.join()))).toEqual(new Set([edges[0]!.join()]));
    await h.screenshot('editor-care-sliders');
    await h.close();
  });

  it('drops the last reminder’s “Saved for” once the form shows a new problem', async () => {
    const h = await openEditor('#reminder');
    const p = h.page;
    await p.getByLabel('What to remind').fill('Stretch in 20m');
    await p.click('button:has-text("Add reminder")');
    await expect.poll(() => p.locator('.plan-notice').textContent()).toMatch(/^Saved for /);
    await p.getByLabel('What to remind').fill('Call mum in 0m');
    expect(await p.locator('.when-status').evaluate((e) => e.classList.contains('problem'))).toBe(true);
    expect(await p.locator('.plan-notice').textContent()).toBe('');
    await p.click('button:has-text("Add reminder")');
    expect(await p.locator('.plan-notice').textContent()).toBe('');
    expect(await p.locator('.reminder-item').count()).toBe(1);
    await h.close();
  });
});

describe('planning with a partner', () => {
  // A stand-in partner side: queues into a list, or refuses while `fail` is set.
  const install = (p: Page) =>
    p.evaluate(() => {
      const g = globalThis as unknown as { sent: unknown[]; fail: boolean };
      g.sent = [];
      g.fail = false;
      const ed = globalThis.__pomuEditor!;
      ed.usePartner({
        ...ed.partner,
        paired: () => true,
        role: () => 'a',
        send: (m) => (g.fail ? false : (g.sent.push(m), true)),
      });
    });

  it('refuses the 41st shared task and takes back a change that could not be queued', async () => {
    const tasks = Array.from({ length: 39 }, (_, i) => ({ id: `t${i}`, t: `task ${i}`, ch: 1, assignee: 'both' }));
    tasks.push({ id: 'gone', t: 'gone', ch: 1, assignee: 'both', del: true } as (typeof tasks)[number]);
    const h = await openEditor('', { 'nibbo.tasks': JSON.stringify(tasks) });
    const p = h.page;
    await install(p);
    await p.click('#tabs button:has-text("Together")');
    await p.click('nav.sections button[data-name="Tasks"]');
    const field = p.getByLabel('New shared task');
    await field.fill('fortieth');
    await field.press('Enter');
    await p.waitForFunction(() => document.querySelectorAll('.task-row').length === 40);
    expect(await p.evaluate(() => (globalThis as unknown as { sent: { k: string; t: string }[] }).sent.map((m) => [m.k, m.t]))).toEqual([['task', 'fortieth']]);
    await p.getByLabel('New shared task').fill('forty-first');
    await p.getByLabel('New shared task').press('Enter');
    expect(await p.locator('.plan-notice').textContent()).toBe('This task list is full. Remove a task to add another.');

    const before = (await h.storage())['nibbo.tasks'];
    await p.evaluate(() => ((globalThis as unknown as { fail: boolean }).fail = true));
    await p.getByLabel('Complete task 3', { exact: true }).click();
    await p.waitForFunction(() => document.querySelector('.plan-notice')?.textContent !== '');
    expect(await p.locator('.plan-notice').textContent()).toBe('Couldn’t queue this change. Check your connection in Together.');
    expect((await h.storage())['nibbo.tasks']).toBe(before);
    expect(await p.getByLabel('Complete task 3', { exact: true }).isChecked()).toBe(false);
    await h.screenshot('editor-together-tasks');
    expect(h.errors).toEqual([]);
    await h.close();
  });

  it('sends a reminder to the partner and keeps nothing when it cannot be queued', async () => {
    const h = await openEditor();
    const p = h.page;
    await install(p);
    await p.click('#tabs button:has-text("Together")');
    await p.click('nav.sections button[data-name="Reminders"]');
    expect(await p.locator('.reminders h3').textContent()).toBe('For my partner');
    await p.getByLabel('What to remind').fill('Drink water in 45m');
    await p.click('button:has-text("Send reminder")');
    await p.waitForSelector('.reminder-item');
    expect(await p.locator('.plan-notice').textContent()).toBe('Change queued for your partner');
    expect(await p.evaluate(() => (globalThis as unknown as { sent: { k: string; t: string }[] }).sent.map((m) => [m.k, m.t]))).toEqual([['rem', 'Drink water']]);
    await p.evaluate(() => ((globalThis as unknown as { fail: boolean }).fail = true));
    await p.getByLabel('What to remind').fill('Stretch in 10m');
    await p.click('button:has-text("Send reminder")');
    await p.waitForFunction(() => document.querySelector('.plan-notice')?.textContent?.startsWith('Couldn’t queue'));
    expect(JSON.parse((await h.storage())['nibbo.remOut']!)).toHaveLength(1);
    await p.click('#tabs button:has-text("Together")');
    await p.click('nav.sections button[data-name="Messages"]');
    await p.getByLabel('Message your partner', { exact: true }).fill('miss you');
    expect(await p.locator('.composer .counter').textContent()).toBe('8 / 180');
    await h.screenshot('editor-together-messages');
    await h.close();
  });
});
