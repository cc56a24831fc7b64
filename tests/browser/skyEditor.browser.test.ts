// Sky notes in the editor's Together page: drawing on the canvas with the
// pointer, the shapes, undo and the stroke limit, sending as a tender note,
// and two paired profiles drawing a heart together: the half heart sent from
// one is traced on the other's desk, finished there from "Add to it" in its
// editor, and the reply traced back on the first desk. The relay between the
// two profiles is stood in for: each side's queued message is handed to the
// other desk as it would arrive.
import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage, openQuietDesk, type PageHandle } from '../harness';
import { HALF_HEART_TRACE, decodeTrace } from '../../pages/link/sky';

afterAll(async () => {
  await closeHarness();
});

const VIEW = { width: 900, height: 900 };
type Sent = { k: string; t: string; tone?: string; trace?: string; keepsake?: { day: string; mark: string } };

/** A paired partner side in the editor that records what it queues. */
const pairEditor = (p: Page, paused = false) =>
  p.evaluate((paused) => {
    const g = globalThis as unknown as { sent: unknown[] };
    g.sent = [];
    const ed = globalThis.__pomuEditor!;
    ed.usePartner({ ...ed.partner, paired: () => true, paused: () => paused, role: () => 'a', pairKey: () => 'pair-1', send: (m) => (g.sent.push(m), true) });
  }, paused);
const sent = (p: Page): Promise<Sent[]> => p.evaluate(() => (globalThis as unknown as { sent: Sent[] }).sent);

async function openEditor(path = '/editor.html'): Promise<PageHandle> {
  const h = await openPage(path, { viewport: VIEW });
  await h.page.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
  await pairEditor(h.page);
  return h;
}

async function openSky(p: Page): Promise<void> {
  await p.click('#tabs button:has-text("Together")');
  await p.click('nav.sections button[data-name="Sky notes"]');
  await p.waitForSelector('.sky-canvas');
}

/** Draws a stroke on the canvas through `points` given in drawing units. */
async function stroke(p: Page, points: [number, number][]): Promise<void> {
  const box = (await p.locator('.sky-canvas').boundingBox())!;
  const to = ([x, y]: [number, number]) => [box.x + (x / 360) * box.width, box.y + (y / 198) * box.height] as const;
  await p.mouse.move(...to(points[0]!));
  await p.mouse.down();
  for (const q of points.slice(1)) await p.mouse.move(...to(q), { steps: 4 });
  await p.mouse.up();
}

/** The pet page of one profile, paired with a stand-in partner side. */
async function openDesk(): Promise<PageHandle> {
  const h = await openQuietDesk({ storage: { 'nibbo.cfg': JSON.stringify({ owner: 'Sam', giver: 'Alex' }) } });
  await h.page.evaluate(() => {
    const p = globalThis.__pomuDesk!.behaviour.partner as unknown as Record<string, unknown>;
    p['paired'] = () => true;
    p['paused'] = () => false;
    p['pairKey'] = () => 'pair-1';
  });
  return h;
}

/** A note as it arrives on `desk`; resolves once its drawing has been traced. */
async function deliver(desk: PageHandle, m: Sent): Promise<void> {
  const played = await desk.page.evaluate((m) => globalThis.__pomuDesk!.interaction.skyNotes.play(m.trace!, { t: m.t, tone: m.tone, trace: m.trace, at: Date.now(), id: '00000000000000aa' }), m);
  expect(played).toBe(true);
  await desk.page.waitForFunction(() => globalThis.__pomuDesk!.behaviour.state.pen !== undefined);
  await desk.page.waitForFunction(() => globalThis.__pomuDesk!.behaviour.state.pen === undefined, undefined, { timeout: 10000 });
}

describe('drawing a sky note in Together', () => {
  it('draws with the pointer, undoes, keeps to 16 strokes and sends a tender note with its trace', async () => {
    const h = await openEditor();
    const p = h.page;
    await openSky(p);
    expect(await p.locator('.sky-notes .lead').textContent()).toBe('Draw with light. Your partner can open the seal and watch their robot trace your strokes.');
    // The sample shows until the owner draws: nothing to send or clear yet.
    expect(await p.locator('button:has-text("Send sky note")').isDisabled()).toBe(true);
    expect(await p.locator('button:has-text("Clear")').isDisabled()).toBe(true);
    await h.screenshot('sky-editor-sample', '.sky-notes');
    await h.screenshot('sky-editor-together-page');

    await p.click('.sky-ink[aria-label="Sunbeam"]');
    await stroke(p, [[40, 150], [90, 60], [140, 150], [190, 60], [240, 150]]);
    await p.click('.sky-ink[aria-label="Iris"]');
    await stroke(p, [[260, 40], [330, 90], [280, 160]]);
    await h.screenshot('sky-editor-drawn', '.sky-notes');
    expect(await p.locator('button:has-text("Send sky note")').isDisabled()).toBe(false);

    // Ctrl+Z on the canvas takes the last stroke back, Undo the one before: the sample returns.
    await p.focus('.sky-canvas');
    await p.keyboard.press('Control+z');
    await p.click('button:has-text("Undo")');
    expect(await p.locator('button:has-text("Send sky note")').isDisabled()).toBe(true);

    // Sixteen strokes, then the seventeenth is refused with the reason.
    for (let i = 0; i < 17; i++) await stroke(p, [[20 + i * 20, 40], [20 + i * 20, 150]]);
    expect(await p.locator('.sky-status').textContent()).toBe('All 16 strokes are in use. Undo a stroke to keep drawing.');
    expect(await p.locator('button:has-text("Twinkle")').isDisabled()).toBe(true);
    await p.click('button:has-text("Clear")');
    await stroke(p, [[60, 100], [180, 40], [300, 100]]);
    await p.click('button:has-text("Twinkle")');

    await p.getByLabel('Caption').fill('  for you  ');
    await p.getByLabel('Keep in our jar').check();
    await p.click('button:has-text("Send sky note")');
    const [m] = await sent(p);
    expect(m).toMatchObject({ k: 'note', t: 'for you', tone: 'tender', keepsake: { mark: 'star' } });
    expect(m!.keepsake!.day).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    const d = decodeTrace(m!.trace)!;
    expect(d.map((s) => s.ink)).toEqual([3, 3]);
    expect(d[1]!.points).toHaveLength(9);
    expect(await p.locator('.sky-status').textContent()).toBe('Queued for your partner and Our jar. View messages');
    expect(await p.locator('button:has-text("Send sky note")').isDisabled()).toBe(true);
    expect(await p.getByLabel('Keep in our jar').isChecked()).toBe(false);
    await h.screenshot('sky-editor-sent', '.sky-notes');
    expect(h.errors).toEqual([]);
    await h.close();
  });

  it('two paired profiles draw a heart together across their desks', async () => {
    const a = await openEditor();
    const deskA = await openDesk();
    const deskB = await openDesk();
    const b = await deskB.openSibling('/editor.html', { viewport: VIEW });
    await b.page.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
    await pairEditor(b.page);

    // A sends the half heart with its own words left to the default.
    await openSky(a.page);
    await a.page.click('button[title="Start with Half heart"]');
    expect(await a.page.locator('.sky-status').textContent()).toBe('Your partner can draw the other half and send it back.');
    expect(await a.page.getByLabel('Caption').getAttribute('placeholder')).toBe('I drew my half. Will you finish our heart?');
    await a.page.click('button:has-text("Send sky note")');
    const [half] = await sent(a.page);
    expect(half).toMatchObject({ k: 'note', t: 'I drew my half. Will you finish our heart?', tone: 'tender', trace: HALF_HEART_TRACE });

    // B's desk traces it; "Add to it" hands it to B's editor, which opens on it.
    await deliver(deskB, half!);
    await deskB.screenshot('sky-together-desk-b-half');
    await deskB.page.click('#acts button:has-text("Add to it")');
    expect((await deskB.waitForCall('open_editor')).args).toEqual({ page: 'sky-reply' });
    await b.page.evaluate(() => (location.hash = 'sky-reply'));
    await b.page.waitForFunction(() => document.querySelector('.sky-reply strong')?.textContent === 'Our heart' && !(document.querySelector('.sky-reply') as HTMLElement).hidden);
    expect(await b.page.locator('.sky-reply span').textContent()).toBe('Draw your half or use Finish heart.');
    expect(await b.page.locator('.sky-notes .lead').textContent()).toBe('Your partner’s strokes play first, then yours. The original drawing stays in Messages.');
    await b.page.click('button:has-text("Finish heart")');
    expect(await b.page.locator('.sky-reply span').textContent()).toBe('Ready to send back.');
    await b.page.waitForFunction(() => document.querySelector('.sky-status')?.textContent === 'Preview finished', undefined, { timeout: 10000 });
    await b.screenshot('sky-together-editor-b-reply', '.sky-notes');
    await b.page.getByLabel('Keep in our jar').check();
    await b.page.click('button:has-text("Send back")');
    const [whole] = await sent(b.page);
    expect(whole).toMatchObject({ k: 'note', t: 'There. Our heart ♥', tone: 'tender', keepsake: { mark: 'heart' } });
    const heart = decodeTrace(whole!.trace)!;
    // The partner's strokes first, then the finishing half in Mint.
    expect(heart.map((s) => s.ink)).toEqual([0, 1, 4, 2]);
    // The reply is over: back to Messages.
    await b.page.waitForFunction(() => !document.querySelector('.sky-canvas'));

    // A's desk traces the finished heart.
    await deliver(deskA, whole!);
    await deskA.screenshot('sky-together-desk-a-heart');
    for (const h of [a, b, deskA, deskB]) expect(h.errors).toEqual([]);
    await b.close();
    await deskB.close();
    await deskA.close();
    await a.close();
  });

  it('while delivery is paused a drawing can be made and played but not sent', async () => {
    const h = await openEditor();
    const p = h.page;
    await pairEditor(p, true);
    await openSky(p);
    await stroke(p, [[60, 100], [180, 40], [300, 100]]);
    expect(await p.locator('.sky-send .hint').textContent()).toBe('Resume delivery to send a drawing.');
    expect(await p.locator('button:has-text("Send sky note")').isDisabled()).toBe(true);
    expect(await p.locator('button:has-text("Play here")').isDisabled()).toBe(false);
    await h.screenshot('sky-editor-paused', '.sky-notes');
    await h.close();
  });

  it('without a pair it is a practice sky: the half heart is finished here and played on the desk', async () => {
    const h = await openPage('/editor.html', { viewport: VIEW });
    const p = h.page;
    await p.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
    await h.load('pages/editor/together/skySection.ts');
    await p.evaluate(() => {
      const m = globalThis.__mods!['pages/editor/together/skySection.ts'] as typeof import('../../pages/editor/together/skySection');
      const ed = globalThis.__pomuEditor!;
      document.getElementById('panel')!.replaceChildren(m.skySection(ed));
    });
    expect(await p.locator('.sky-notes .lead').textContent()).toBe('Try a little love letter in light. Draw here or pick a shape, then watch your robot trace it on your desk.');
    expect(await p.locator('.sky-send button').allTextContents()).toEqual(['Connect with your partner']);
    await p.click('button[title="Start with Half heart"]');
    expect(await p.locator('.sky-status').textContent()).toBe('Try Finish heart to see how the two halves meet.');
    expect(await p.locator('.sky-ink[aria-label="Mint"]').getAttribute('aria-pressed')).toBe('true');
    expect(await p.locator('button:has-text("Twinkle")').isHidden()).toBe(true);
    await p.click('button:has-text("Finish heart")');
    expect(await p.locator('.sky-status').textContent()).toBe('Preview only');
    await p.waitForFunction(() => document.querySelector('.sky-status')?.textContent === 'Preview finished', undefined, { timeout: 10000 });
    expect(await p.locator('button:has-text("Twinkle")').isHidden()).toBe(false);
    await h.screenshot('sky-editor-practice', '.sky-notes');
    // No pet window is open to answer.
    await p.click('button:has-text("Play on desk")');
    expect(await p.locator('.sky-status').textContent()).toBe('Asking your pet…');
    await p.waitForFunction(() => document.querySelector('.sky-status')?.textContent === 'Open the desktop pet to play it there. You can still play it here.');
    expect(h.errors).toEqual([]);
    await h.close();
  });

  it('a sky note in a message list opens to its drawing; drawing together needs the pair it was listed under', async () => {
    const h = await openEditor();
    const p = h.page;
    await h.load('pages/editor/together/sealedNote.ts');
    await p.evaluate((trace) => {
      const m = globalThis.__mods!['pages/editor/together/sealedNote.ts'] as typeof import('../../pages/editor/together/sealedNote');
      const ed = globalThis.__pomuEditor!;
      const note = { t: 'I drew my half. Will you finish our heart?', tone: 'tender', trace };
      document.getElementById('panel')!.replaceChildren(m.sealedNoteView(ed, note, { fromPartner: true, pairDrawn: 'pair-0' })!);
    }, HALF_HEART_TRACE);
    expect(await p.locator('.sealed-drawing').isVisible()).toBe(false);
    await p.click('button:has-text("Open sky note")');
    expect(await p.getByRole('img', { name: 'Drawing from a sky note' }).isVisible()).toBe(true);
    expect(await p.locator('.sealed .sky-play button').allTextContents()).toEqual(['Replay', 'Play on desk', 'Add to it']);
    await p.click('button:has-text("Add to it")');
    expect(await p.locator('.sealed-status').textContent()).toBe('Resume delivery to draw together.');
    await h.screenshot('sky-editor-sealed-note');
    await p.click('button:has-text("Hide sky note")');
    expect(await p.locator('.sealed-drawing').isVisible()).toBe(false);
    expect(h.errors).toEqual([]);
    await h.close();
  });
});
