// The pet's speech bubble in the real page: each variant as it looks, words
// from people shown exactly as typed (never as markup), and the cost of
// showing and hiding it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage, type PageHandle } from '../harness';

afterAll(async () => {
  await closeHarness();
});

const MONITOR = {
  name: 'Test-1',
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  scaleFactor: 1,
  workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1032 } },
};

const MARKUP = '<img src=x onerror="window.__owned=1"><b>bold</b>';

describe('speech bubble', () => {
  let h: PageHandle;
  beforeAll(async () => {
    h = await openPage('/index.html', {
      viewport: { width: 300, height: 308 },
      transparent: true,
      storage: { 'nibbo.cfg': JSON.stringify({ owner: 'Sam', giver: 'Alex' }) },
      bridge: {
        'window.available_monitors': [MONITOR],
        'window.current_monitor': MONITOR,
        // Far from the pet, so no cursor reaction gets in the way.
        'window.cursor_position': { x: 1500, y: 200 },
      },
    });
    await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
    // Keep the pet from wandering off during the pictures.
    await h.page.evaluate(() => {
      const d = globalThis.__pomuDesk!;
      d.behaviour.life.stop();
      d.behaviour.state.directT = 1e9;
    });
  });
  afterAll(async () => {
    await h.close();
  });

  /** Runs `script` in the page, waits for two drawn frames, and takes a picture. */
  async function shot(name: string, script: string): Promise<void> {
    await h.page.evaluate(script);
    const at = await h.page.evaluate(() => globalThis.__pomuDesk!.renders);
    await h.page.waitForFunction((n) => globalThis.__pomuDesk!.renders > n + 1, at);
    await h.screenshot(name);
  }

  const variants: Array<[string, string]> = [
    ['bubble-plain', `globalThis.__pomuDesk.behaviour.ctx.say('hi {owner}! boop!', 60)`],
    [
      'bubble-long',
      `globalThis.__pomuDesk.behaviour.ctx.say('I walked all the way to the end of the desk and back, and now I would like a nap, {owner}. Wake me for snacks?', 60)`,
    ],
    [
      'bubble-asking',
      `globalThis.__pomuDesk.behaviour.ctx.ask('stretch with me, {owner}?', [['okay!', () => {}], ['later', () => {}]], 60)`,
    ],
    ['bubble-letter', `globalThis.__pomuDesk.behaviour.ctx.offer('note', { text: 'You are doing great.' })`],
    [
      'bubble-live',
      `globalThis.__pomuDesk.interaction.offers.clear();
       globalThis.__pomuDesk.behaviour.ctx.say('miss you! see you at 7 ♥', 1e9, { kind: 'live', partner: true, literal: true, asking: true, force: true, head: 'from {giver}', buttons: [['Reply', () => {}]] })`,
    ],
    [
      'bubble-sky',
      `(() => {
        const d = document;
        globalThis.__pomuDesk.behaviour.ctx.say('a little sky note', 1e9, { kind: 'note', partner: true, force: true, asking: true });
        const c = d.getElementById('drawing');
        const g = c.getContext('2d');
        g.fillStyle = '#272042'; g.fillRect(0, 0, c.width, c.height);
        g.strokeStyle = '#ffd36e'; g.lineWidth = 14; g.lineCap = 'round';
        g.beginPath(); g.moveTo(120, 250); g.bezierCurveTo(220, 80, 420, 80, 600, 230); g.stroke();
        c.hidden = false;
        d.getElementById('bubble').classList.add('sky');
      })()`,
    ],
  ];

  it.each(variants)('shows the %s variant inside the window', async (name, script) => {
    await h.page.evaluate(() => globalThis.__pomuDesk!.behaviour.ctx.hush());
    await shot(name, script);
    const box = await h.page.evaluate(() => {
      const r = document.getElementById('bubble')!.getBoundingClientRect();
      return { l: r.left, r: r.right, t: r.top, b: r.bottom, shown: document.getElementById('bubble')!.classList.contains('on') };
    });
    expect(box.shown).toBe(true);
    expect(box.l).toBeGreaterThanOrEqual(6);
    expect(box.r).toBeLessThanOrEqual(300 - 6);
    expect(box.t).toBeGreaterThanOrEqual(0);
  });

  it('shows a partner message and a reminder holding markup as literal text', async () => {
    await h.page.evaluate((m) => {
      const d = globalThis.__pomuDesk!;
      d.interaction.offers.clear();
      d.behaviour.ctx.say(m, 1e9, { kind: 'live', partner: true, literal: true, asking: true, force: true, head: 'from {giver}' });
    }, MARKUP);
    const live = await h.page.evaluate(() => ({
      text: document.getElementById('words')!.textContent,
      elements: document.getElementById('words')!.children.length,
      head: document.getElementById('head')!.textContent,
      owned: (window as { __owned?: number }).__owned ?? 0,
    }));
    expect(live).toEqual({ text: MARKUP, elements: 0, head: 'from Alex', owned: 0 });

    await h.page.evaluate((m) => {
      const d = globalThis.__pomuDesk!;
      d.interaction.offers.clear();
      const r = { id: 'r1', text: 'call {owner} ' + m, at: 1, from: '', every: '', reask: 0, tries: 0, ch: 0, asked: 0, done: false };
      // Stored too, so the page's check that the offered reminder still exists keeps it.
      localStorage.setItem('nibbo.rem', JSON.stringify([r]));
      d.behaviour.ctx.offer('rem', { r });
    }, MARKUP);
    await shot('bubble-reminder-markup', '0');
    const rem = await h.page.evaluate(() => ({
      text: document.getElementById('words')!.textContent,
      elements: document.querySelectorAll('#bubble img, #bubble b').length,
      owned: (window as { __owned?: number }).__owned ?? 0,
    }));
    expect(rem).toEqual({ text: `⏰ call {owner} ${MARKUP}\n(tap me when done)`, elements: 0, owned: 0 });
    await h.page.evaluate(() => {
      localStorage.removeItem('nibbo.rem');
      globalThis.__pomuDesk!.interaction.offers.clear();
    });
  });

  it('keeps the cursor for an asking bubble and lets it through elsewhere', async () => {
    const zones = await h.page.evaluate(() => {
      const d = globalThis.__pomuDesk!;
      d.interaction.offers.clear();
      d.behaviour.ctx.ask('stretch with me?', [['okay!', () => {}]], 60);
      return d.placement.zones!();
    });
    expect(zones.length).toBeGreaterThan(0);
    await h.page.evaluate(() => {
      const d = globalThis.__pomuDesk!;
      d.interaction.offers.clear();
    });
    const none = await h.page.evaluate(() => globalThis.__pomuDesk!.placement.zones!());
    expect(none).toEqual([]);
  });

  it('opens the reply box on a live message: typed keys stay in it, Enter queues the reply', async () => {
    await h.page.evaluate(() => {
      const d = globalThis.__pomuDesk!;
      d.interaction.offers.clear();
      const g = globalThis as { __replies?: string[] };
      g.__replies = [];
      d.behaviour.ctx.say('miss you! see you at 7 ♥', 1e9, { kind: 'live', partner: true, literal: true, asking: true, force: true, head: 'from {giver}' });
      d.interaction.speech.openReply((text) => {
        g.__replies!.push(text);
        return true;
      });
    });
    await h.page.keyboard.type('t <b>soon</b>');
    await shot('bubble-reply', '0');
    await h.page.keyboard.press('Enter');
    const after = await h.page.evaluate(() => ({
      replies: (globalThis as { __replies?: string[] }).__replies,
      words: document.getElementById('words')!.textContent,
      open: globalThis.__pomuDesk!.behaviour.ui.replyOpen,
    }));
    expect(after).toEqual({ replies: ['t <b>soon</b>'], words: 'Reply queued', open: false });
    // "t" typed into the box never reached the pet (it would open the editor on "task").
    expect(h.callsOf('open_editor')).toEqual([]);
  });
});
