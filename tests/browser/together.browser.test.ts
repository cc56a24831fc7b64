// The Together and Memories pages in headless Chromium, with a paired
// profile: a stand-in partner side that queues notes into the outbox the
// way the pair link does, and a stand-in pet window answering requests.
import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../harness';

afterAll(closeHarness);

const VIEW = { width: 900, height: 860 };
const HOUR = 3_600_000;

async function openEditor(storage: Record<string, string> = {}, clockAt?: number): Promise<PageHandle> {
  const h = await openPage('/editor.html', { viewport: VIEW, storage, clockAt });
  await h.page.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
  return h;
}

/** Pairs the editor with a partner side reading the pair's records from storage, as the real one does. */
const pair = (p: Page) =>
  p.evaluate(() => {
    const ed = globalThis.__pomuEditor!;
    const read = (key: string, fallback: unknown) => {
      try {
        return JSON.parse(localStorage.getItem(key) ?? 'null') ?? fallback;
      } catch {
        return fallback;
      }
    };
    ed.usePartner({
      ...ed.partner,
      paired: () => true,
      role: () => 'a',
      pairKey: () => 'pair-1',
      paused: () => read('nibbo.pair.paused', false) === true,
      status: () => read('nibbo.link', { state: 'off', peer: false }),
      partner: () => ({ lastWord: null, mood: read('nibbo.partner', {}).mood ?? null, accent: null, look: null }),
      send: (m) => {
        const outbox = read('nibbo.outbox', []) as unknown[];
        const id = Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('');
        outbox.push({ id, msg: { ...m, a: Date.now() }, q: true });
        localStorage.setItem('nibbo.outbox', JSON.stringify(outbox));
        return true;
      },
    });
  });

/** A second window that answers every "nibbo.ask" request with `status` (or stays silent for null). */
async function petWindow(h: PageHandle, status: string | null): Promise<PageHandle> {
  const pet = await h.openSibling(BLANK_PATH, { bridge: false });
  await pet.page.evaluate((answer) => {
    const g = globalThis as unknown as { asked: unknown[] };
    g.asked = [];
    addEventListener('storage', (e) => {
      if (e.key !== 'nibbo.ask' || !e.newValue) return;
      const req = JSON.parse(e.newValue) as { id: string };
      g.asked.push(req);
      if (answer) localStorage.setItem('nibbo.ask.status', JSON.stringify({ id: req.id, status: answer }));
    });
    const channel = new BroadcastChannel('nibbo.sky.preview');
    channel.onmessage = (e) => {
      g.asked.push(e.data);
      channel.postMessage({ request: (e.data as { request: string }).request, played: true });
    };
  }, status);
  return pet;
}

const asked = (pet: PageHandle) => pet.page.evaluate(() => (globalThis as unknown as { asked: Record<string, unknown>[] }).asked);
const text = (p: Page, sel: string) => p.locator(sel).first().textContent();
const section = (p: Page, name: string) => p.click(`nav.sections button[data-name="${name}"]`);

describe('Together and Memories without a partner', () => {
  it('offers only a little practice, and Memories says what pairing brings', async () => {
    const h = await openEditor();
    const p = h.page;
    await p.click('#tabs button:has-text("Together")');
    expect(await p.locator('.pair-rehearsal h3').textContent()).toBe('A little practice');
    expect(await p.locator('.pair-rehearsal .visor').count()).toBe(2);
    expect(await p.locator('nav.sections, .partner-status, .message-history').count()).toBe(0);
    // Without a pet window the visit preview gives up after 3 seconds.
    await p.click('button:has-text("Preview visit")');
    expect(await text(p, '.practice-status')).toBe('Asking your pet…');
    await expect.poll(() => text(p, '.practice-status'), { timeout: 6000 }).toBe('Open your desktop pet to meet Mint.');
    await h.screenshot('together-unpaired');

    await p.click('#tabs button:has-text("Memories")');
    expect(await text(p, 'nav.sections [aria-current="page"]')).toBe('My jar');
    expect(await text(p, '.jar-head h3')).toBe('Your desk memories');
    await section(p, 'Our jar');
    expect(await text(p, '.jar-card h3')).toBe('A jar for two');
    expect(await text(p, '.jar-card .lead')).toBe('Pair your robots to keep little stories and drawings you can both revisit.');
    expect(await text(p, '#side .hint')).toBe('A place for two');
    await p.click('button:has-text("Preview with Mint")');
    expect(await text(p, '.jar-card h3')).toBe('A peek inside Mint’s jar');
    expect(await p.locator('.shelf .memory').allTextContents()).toEqual([
      expect.stringContaining('Mint') as unknown as string,
      expect.stringContaining('You') as unknown as string,
    ]);
    await p.click('.shelf .memory >> nth=0');
    expect(await text(p, '.memory-letter .text')).toBe('Remember that tiny heart we drew from two different desks?');
    await expect.poll(() => p.evaluate(() => globalThis.__pomuEditor!.preview.holdsJar)).toBe(true);
    await h.screenshot('memories-unpaired-sample');
    expect(await p.locator('button:has-text("Close preview")').count()).toBe(1);
    // The sample is forgotten once the page is left.
    await p.click('#tabs button:has-text("Plan")');
    await p.click('#tabs button:has-text("Memories")');
    await section(p, 'Our jar');
    expect(await text(p, '.jar-card h3')).toBe('A jar for two');
    expect(h.errors).toEqual([]);
    await h.close();
  }, 60_000);
});

describe('Together with a partner', () => {
  it('shows the partner’s mood and link, the shared history, and keeps a draft across redraws', async () => {
    const now = Date.now();
    const h = await openEditor({
      'nibbo.cfg': JSON.stringify({ giver: 'Mint' }),
      'nibbo.partner': JSON.stringify({ mood: { m: 'loved', t: '', ref: null, at: now - HOUR } }),
      'nibbo.link': JSON.stringify({ state: 'on', peer: true }),
      'nibbo.inbox': JSON.stringify([{ t: 'Good morning!', id: 'aaaaaaaaaaaaaaaa', at: now - 2 * HOUR }]),
      'nibbo.outbox': JSON.stringify([{ id: 'bbbbbbbbbbbbbbbb', msg: { k: 'note', t: 'Morning to you', a: now - HOUR }, q: true }]),
    });
    const p = h.page;
    await pair(p);
    await p.click('#tabs button:has-text("Together")');
    expect(await text(p, '.partner-name')).toBe('Mint · loved');
    expect(await p.locator('.partner-status .visor').count()).toBe(1);
    expect(await text(p, '.link-text')).toBe('Partner online');
    expect(await p.locator('.partner-status .dot.on').count()).toBe(1);
    expect(await p.locator('nav.sections button').allTextContents()).toEqual(['Messages', 'Sky notes', 'Actions', 'Mood', 'Tasks', 'Reminders']);
    const lines = () => p.locator('.message-history .message').evaluateAll((ls) => ls.map((l) => [l.className, l.querySelector('.body')!.textContent, l.querySelector('.meta')!.textContent!.replace(/ · .* · /, ' · … · ')]));
    expect(await lines()).toEqual([
      ['message', 'Good morning!', expect.stringMatching(/^Your partner · /)],
      ['message mine', 'Morning to you', 'You · … · Queued'],
    ]);

    // A note queued now shows at once; the draft of another survives the pet window's writes.
    await p.getByLabel('Message your partner', { exact: true }).fill('See you soon');
    await p.getByLabel('Message your partner', { exact: true }).press('Enter');
    await expect.poll(async () => (await lines()).length).toBe(3);
    await p.getByLabel('Message your partner', { exact: true }).fill('half a thought');
    // The link and the partner's mood change in place: the page is not drawn again.
    await p.evaluate(() => ((document.querySelector('.composer textarea') as HTMLElement & { marked?: boolean }).marked = true));
    const other = await petWindow(h, 'queued');
    const seen = await h.storageEvent('nibbo.link');
    await other.page.evaluate(() => localStorage.setItem('nibbo.link', JSON.stringify({ state: 'on', peer: false })));
    await seen();
    await expect.poll(() => text(p, '.link-text')).toBe('Partner offline');
    expect(await p.locator('.partner-status .dot.on').count()).toBe(0);
    const moodSeen = await h.storageEvent('nibbo.partner');
    await other.page.evaluate(() => localStorage.setItem('nibbo.partner', JSON.stringify({ mood: { m: 'angry', t: '', ref: 'r1', at: Date.now() } })));
    await moodSeen();
    expect(await text(p, '.partner-name')).toBe('Mint · angry');
    expect(await p.locator('.partner-status.feeling-angry').count()).toBe(1);
    expect(await p.evaluate(() => (document.querySelector('.composer textarea') as HTMLElement & { marked?: boolean }).marked)).toBe(true);
    // A new note from the partner redraws the list, keeping the draft and the focus.
    const inboxSeen = await h.storageEvent('nibbo.inbox');
    await other.page.evaluate(() => localStorage.setItem('nibbo.inbox', JSON.stringify([{ t: 'Good morning!', id: 'aaaaaaaaaaaaaaaa', at: Date.now() - 7_200_000 }, { t: 'Lunch?', id: 'dddddddddddddddd', at: Date.now() }])));
    await inboxSeen();
    expect(await p.locator('.message-history .message').count()).toBe(4);
    expect(await p.getByLabel('Message your partner', { exact: true }).inputValue()).toBe('half a thought');
    expect(await p.evaluate(() => document.activeElement?.tagName)).toBe('TEXTAREA');

    // The relay confirms the first note; the newest leaves the outbox unconfirmed.
    const outbox = JSON.parse((await h.storage())['nibbo.outbox']!) as { id: string }[];
    await other.page.evaluate((ids) => {
      localStorage.setItem('nibbo.outbox.sent', JSON.stringify([ids[0]]));
      localStorage.setItem('nibbo.outbox', JSON.stringify([]));
    }, outbox.map((e) => e.id));
    await expect.poll(async () => (await lines()).map((l) => l[2])).toEqual([expect.stringMatching(/^Your partner/), 'You · … · Sent', 'You · … · Unconfirmed', expect.stringMatching(/^Your partner/)]);
    expect(await text(p, '.messages-status')).toBe('The relay did not confirm this send.');
    await p.locator('.message-history').evaluate((l) => l.blur());
    await h.screenshot('together-messages');

    await section(p, 'Sky notes');
    await h.screenshot('together-sky-notes');
    await section(p, 'Tasks');
    expect(await p.getByLabel('New shared task').count()).toBe(1);
    await h.screenshot('together-tasks');
    await section(p, 'Reminders');
    expect(await text(p, '.reminders h3')).toBe('For my partner');
    await h.screenshot('together-reminders');

    // Pausing hides the mood face and the dot, and closes Actions and Mood.
    await p.click('button:has-text("Pause delivery")');
    expect(await text(p, '.partner-name')).toBe('Mint');
    expect(await text(p, '.link-text')).toBe('Delivery paused');
    expect(await p.locator('.partner-status .visor, .dot.on').count()).toBe(0);
    await section(p, 'Actions');
    expect(await text(p, '.paused-line')).toBe('Resume delivery to send a gesture or mood.');
    expect(await p.locator('.action-tile').count()).toBe(0);
    await p.click('button:has-text("Resume delivery")');
    expect((await h.storage())['nibbo.pair.paused']).toBeUndefined();
    expect(h.errors).toEqual([]);
    await h.close();
  }, 60_000);

  it('sends gestures after a confirmation, gifts at once, and reports the pet window’s answers', async () => {
    const h = await openEditor({ 'nibbo.partner': JSON.stringify({ ourMood: { m: 'playful', at: Date.now() } }) });
    const p = h.page;
    await pair(p);
    const pet = await petWindow(h, 'queued');
    await p.click('#tabs button:has-text("Together")');
    await section(p, 'Actions');
    expect(await p.locator('.action-tile').allTextContents()).toEqual([
      'A pat', 'Kiss', 'Hug', 'I could use a hug', 'Love you', 'Miss you', 'Thinking of you', 'Sorry', 'Flower', 'Chocolate', 'Coffee', 'Cake', 'Visit their pet', 'Call my pet home', 'Say good night',
    ]);
    await p.click('.action-tile:has-text("I could use a hug")');
    expect(await p.evaluate(() => document.activeElement?.textContent)).toBe('Ask for a hug');
    await h.screenshot('together-actions-confirm');
    expect(await asked(pet)).toEqual([]);
    await p.click('.confirm-send button:has-text("Ask for a hug")');
    expect(await p.evaluate(() => document.activeElement?.textContent)).toBe('I could use a hug');
    await expect.poll(() => text(p, '.send-status')).toBe('Queued for delivery.');
    await p.click('.action-tile:has-text("Coffee")');
    await expect.poll(async () => (await asked(pet)).length).toBe(2);
    await p.click('.action-tile:has-text("Visit their pet")');
    await expect.poll(async () => (await asked(pet)).length).toBe(3);
    const requests = await asked(pet);
    expect(requests.map(({ id, at, ...r }) => [r, /^[0-9a-f]{16}$/.test(id as string), Math.abs(Date.now() - (at as number)) < 10_000])).toEqual([
      [{ gesture: 'needhug' }, true, true],
      [{ gift: 'coffee' }, true, true],
      [{ action: 'visit' }, true, true],
    ]);
    await h.screenshot('together-actions');

    await section(p, 'Mood');
    expect(await p.locator('.mood-choice').count()).toBe(9);
    expect(await p.locator('.mood-choice[aria-pressed="true"]').textContent()).toBe('Playful');
    await p.click('.mood-choice:has-text("Tired")');
    await p.click('.confirm-send button:has-text("Send mood")');
    await p.click('button:has-text("Clear my mood")');
    await expect.poll(async () => (await asked(pet)).slice(3).map((r) => r['mood'])).toEqual(['tired', 'clear']);
    await h.screenshot('together-mood');
    expect(h.errors).toEqual([]);
    await h.close();
  }, 60_000);

  it('says when the pet window does not answer, and a later request takes over the status line', async () => {
    const start = new Date(2026, 2, 2, 10).getTime();
    const h = await openEditor({}, start);
    const p = h.page;
    await pair(p);
    await p.click('#tabs button:has-text("Together")');
    await section(p, 'Actions');
    await p.click('.action-tile:has-text("Cake")');
    expect(await text(p, '.send-status')).toBe('Waiting for Pomu…');
    await p.clock.runFor(3000);
    await p.click('.action-tile:has-text("Flower")');
    // The first request's time runs out while the second is the one shown.
    await p.clock.runFor(2500);
    expect(await text(p, '.send-status')).toBe('Waiting for Pomu…');
    await p.clock.runFor(2600);
    expect(await text(p, '.send-status')).toBe('Pomu did not respond. Check that the pet window is open.');
    expect(h.errors).toEqual([]);
    await h.close();
  }, 60_000);
});

describe('Memories with a partner', () => {
  it('counts My jar by period and starts a new jar when asked twice', async () => {
    const now = Date.now();
    const today = Math.floor(Date.UTC(new Date(now).getFullYear(), new Date(now).getMonth(), new Date(now).getDate()) / 86_400_000);
    const jar = {
      since: now - 40 * 86_400_000,
      totals: { kiss: 12, pat: 30, focus: 3, hug: 2 },
      byDay: { [today]: { kiss: 2, pat: 3, focus: 1 } },
      sources: { since: now - 40 * 86_400_000, together: { totals: { pat: 4 }, byDay: { [today]: { pat: 1 } } }, personal: { totals: { pat: 6 }, byDay: { [today]: { pat: 2 } } } },
      firsts: { kissSent: now - 30 * 86_400_000 },
      interactions: [],
    };
    const h = await openEditor({ 'nibbo.jar': JSON.stringify(jar) });
    const p = h.page;
    await pair(p);
    await p.click('#tabs button:has-text("Memories")');
    expect(await text(p, 'nav.sections [aria-current="page"]')).toBe('Our jar');
    await section(p, 'My jar');
    expect(await text(p, '.jar-head h3')).toBe('6 moments');
    const lists = () => p.locator('.group:has(.jar-counts)').evaluateAll((gs) => gs.map((g) => [g.querySelector('h3')!.textContent, [...g.querySelectorAll('.jar-count')].map((r) => r.textContent)]));
    expect(await lists()).toEqual([
      ['Together', ['Kisses2', 'Pats exchanged1']],
      ['With Nibbo', ['Pats for Nibbo2', 'Focus sessions1']],
    ]);
    await expect.poll(() => p.evaluate(() => globalThis.__pomuEditor!.preview.holdsJar)).toBe(true);
    await h.screenshot('memories-my-jar-today');
    await p.click('.seg button:has-text("All time")');
    expect(await text(p, '.jar-head h3')).toBe('47 moments');
    expect(await lists()).toEqual([
      ['Together', ['Kisses12', 'Hugs2', 'Pats exchanged4']],
      ['With Nibbo', ['Pats for Nibbo6', 'Focus sessions3']],
      ['Earlier moments', ['Pats20']],
    ]);
    expect(await text(p, '.firsts li')).toMatch(/^First kiss sent/);
    await h.screenshot('memories-my-jar-all');
    await h.screenshot('memories-my-jar-held', '#stage');

    await p.click('button:has-text("Start a new jar")');
    expect(await text(p, '.start-over p')).toBe('This clears the counts and first dates in My jar. Memories in Our jar stay safe.');
    await p.click('button:has-text("Keep this jar")');
    expect(JSON.parse((await h.storage())['nibbo.jar']!).totals.kiss).toBe(12);
    await p.click('button:has-text("Start a new jar")');
    await p.click('button:has-text("Start over and clear counts")');
    await expect.poll(() => text(p, '.jar-head h3')).toBe('Your desk memories');
    expect(JSON.parse((await h.storage())['nibbo.jar']!)).toMatchObject({ totals: {}, firsts: {}, reset: true });
    expect(h.errors).toEqual([]);
    await h.close();
  }, 60_000);

  it('adds a memory to Our jar, opens it, and asks the desk pet to hold the jar', async () => {
    const h = await openEditor({
      'nibbo.cfg': JSON.stringify({ giver: 'Mint' }),
      'nibbo.inbox': JSON.stringify([{ t: 'Our picnic by the lake', tone: 'tender', keepsake: { day: '2025-08-02', mark: 'flower' }, id: 'cccccccccccccccc', at: Date.now() - HOUR }]),
    });
    const p = h.page;
    await pair(p);
    await p.evaluate(() => globalThis.__pomuEditor!.openDeepLink('our-jar'));
    expect(await text(p, '.jar-card h3')).toBe('Our jar');
    expect(await text(p, '#side .hint')).toBe('Memories for the two of you');
    await p.click('button:has-text("Add a memory")');
    const memory = p.getByLabel('Our memory');
    expect(await p.evaluate(() => document.activeElement?.id)).toBe(await memory.getAttribute('id'));
    // An empty text keeps the focus in the text; an impossible day in the date.
    await p.click('button:has-text("Share memory")');
    expect(await p.evaluate(() => document.activeElement?.tagName)).toBe('TEXTAREA');
    await memory.fill('The first snow on our walk');
    expect(await text(p, '.memory-form .counter')).toBe('26 / 180');
    await p.getByLabel('Memory date').fill('2025-12-20');
    await p.click('.marks button:has-text("Moon")');
    // The draft survives leaving the page.
    await p.click('#tabs button:has-text("Plan")');
    await p.evaluate(() => globalThis.__pomuEditor!.openDeepLink('our-jar'));
    expect(await p.getByLabel('Our memory').inputValue()).toBe('The first snow on our walk');
    await h.screenshot('memories-our-jar-add');
    await p.click('button:has-text("Share memory")');
    await expect.poll(() => text(p, '.jar-status')).toBe('Saved here. Waiting to send.');
    const out = JSON.parse((await h.storage())['nibbo.outbox']!) as { id: string; msg: Record<string, unknown> }[];
    expect(out.map((e) => ({ ...e.msg, a: 0 }))).toEqual([{ k: 'note', tone: 'tender', t: 'The first snow on our walk', keepsake: { day: '2025-12-20', mark: 'moon' }, a: 0 }]);
    expect(await p.locator('.shelf .memory').evaluateAll((bs) => bs.map((b) => [b.querySelector('.by')!.textContent, b.querySelector('.kind')!.textContent]))).toEqual([
      ['You · Queued', 'Memory'],
      ['Mint', 'Memory'],
    ]);
    expect(await text(p, '.shelf-head h3')).toBe('2 memories');

    // The relay confirms the note: it leaves the outbox for the sent list and stays on the shelf.
    const pet = await petWindow(h, null);
    await pet.page.evaluate((id) => {
      localStorage.setItem('nibbo.outbox.sent', JSON.stringify([id]));
      localStorage.setItem('nibbo.outbox', '[]');
    }, out[0]!.id);
    await expect.poll(() => text(p, '.jar-status')).toBe('Added to Our jar.');
    expect(await text(p, '.shelf .memory .by')).toBe('You');

    await p.click('.shelf .memory:has-text("Mint")');
    expect(await text(p, '.memory-letter .text')).toBe('Our picnic by the lake');
    await p.click('button:has-text("Hold our jar")');
    await expect.poll(() => text(p, '.jar-status')).toBe('Your robot is holding your jar.');
    expect((await asked(pet)).map(({ request, ...r }) => [typeof request, r])).toEqual([['string', { preview: 'jar', pieces: { night: 1, gift: 1 } }]]);
    await h.screenshot('memories-our-jar');
    expect(h.errors).toEqual([]);
    await h.close();
  }, 60_000);
});
