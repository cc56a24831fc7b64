// A sky note traced on the desk: the drawing plays stroke by stroke in the
// sky bubble while the pet's hand follows the pen, its buttons reply, hug
// and hand the drawing to the editor, and bad drawings are never shown.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { closeHarness, openQuietDesk, type PageHandle } from '../harness';
import { encodeTrace, skyShape } from '../../pages/link/sky';
import { toBase64Url } from '../../pages/shared';

afterAll(async () => {
  await closeHarness();
});

const HEART = encodeTrace(skyShape('heart'))!;
const bytes = (b: number[]) => toBase64Url(Uint8Array.from(b));

interface Shown {
  played: boolean;
  on: boolean;
  sky: boolean;
  drawing: boolean;
  buttons: string[];
}

describe('sky notes on the desk', () => {
  let h: PageHandle;
  beforeAll(async () => {
    h = await openQuietDesk({ storage: { 'nibbo.cfg': JSON.stringify({ owner: 'Sam', giver: 'Alex' }) } });
  });
  afterAll(async () => {
    await h.close();
  });

  /** Hushes the bubble and plays `trace` (with a note unless `preview`); what then shows. */
  const play = (trace: string, preview = false): Promise<Shown> =>
    h.page.evaluate(
      ({ trace, preview }) => {
        const d = globalThis.__pomuDesk!;
        d.interaction.offers.clear();
        d.behaviour.ctx.hush();
        const note = { t: 'a little heart for you', tone: 'tender', trace, at: Date.now() - 5 * 60000, id: '0123456789abcdef' };
        const played = d.interaction.skyNotes.play(trace, preview ? null : note);
        const bubble = document.getElementById('bubble')!;
        return {
          played,
          on: bubble.classList.contains('on'),
          sky: bubble.classList.contains('sky'),
          drawing: !(document.getElementById('drawing') as HTMLCanvasElement).hidden,
          buttons: [...document.querySelectorAll('#acts button')].map((b) => b.textContent ?? ''),
        };
      },
      { trace, preview },
    );

  it('traces a note stroke by stroke with the hand on the pen, then shows its buttons', async () => {
    const shown = await play(HEART);
    expect(shown).toEqual({ played: true, on: true, sky: true, drawing: true, buttons: ['Replay', 'Read note'] });
    // Midway the pen is out and the arm on its side is raised toward it.
    await h.page.waitForFunction(() => globalThis.__pomuDesk!.behaviour.state.pen !== undefined);
    await h.page.waitForTimeout(900);
    const mid = await h.page.evaluate(() => {
      const S = globalThis.__pomuDesk!.behaviour.state;
      return { pen: S.pen, mood: S.mood };
    });
    expect(mid.pen).toBeDefined();
    expect(mid.mood).toBe('curious');
    await h.screenshot('sky-desk-tracing');
    await h.page.waitForFunction(() => globalThis.__pomuDesk!.behaviour.state.pen === undefined, undefined, { timeout: 10000 });
    const after = await h.page.evaluate(() => globalThis.__pomuDesk!.behaviour.state.mood);
    expect(after).toBe('love');
    await h.screenshot('sky-desk-traced');
  });

  it('reads the note’s words with a replay', async () => {
    await play(HEART);
    await h.page.click('#acts button:has-text("Read note")');
    const read = await h.page.evaluate(() => ({
      words: document.getElementById('words')!.textContent,
      head: document.getElementById('head')!.textContent,
      sky: document.getElementById('bubble')!.classList.contains('sky'),
      buttons: [...document.querySelectorAll('#acts button')].map((b) => b.textContent),
    }));
    expect(read).toEqual({ words: 'a little heart for you', head: 'from Alex · 5 min ago', sky: false, buttons: ['Replay'] });
    await h.page.click('#acts button:has-text("Replay")');
    expect(await h.page.evaluate(() => document.getElementById('bubble')!.classList.contains('sky'))).toBe(true);
  });

  it('when paired it hugs back and hands the drawing to the editor to add to it', async () => {
    await h.page.evaluate(() => {
      const p = globalThis.__pomuDesk!.behaviour.partner as unknown as Record<string, unknown>;
      const g = globalThis as { __hugs?: string[] };
      g.__hugs = [];
      p['paired'] = () => true;
      p['paused'] = () => false;
      p['pairKey'] = () => 'pair-1';
      p['gesture'] = (k: string) => {
        g.__hugs!.push(k);
        return true;
      };
    });
    const shown = await play(HEART);
    expect(shown.buttons).toEqual(['Replay', 'Read note', 'Send hug', 'Add to it']);
    // The editor's side of the hand-over: asks on the reply channel once the desk offers.
    const taken = h.page.evaluate(
      () =>
        new Promise<unknown>((resolve) => {
          const ch = new BroadcastChannel('nibbo.sky.reply');
          ch.onmessage = (e) => {
            const m = e.data as { response?: string; value?: unknown };
            if (m.response === 'feedfacefeedface') resolve(m.value);
          };
          const ask = () => ch.postMessage({ request: 'feedfacefeedface' });
          (globalThis as { __askSky?: () => void }).__askSky = ask;
        }),
    );
    await h.page.click('#acts button:has-text("Add to it")');
    await h.page.evaluate(() => (globalThis as { __askSky?: () => void }).__askSky!());
    expect(await taken).toBe(HEART);
    expect((await h.waitForCall('open_editor')).args).toEqual({ page: 'sky-reply' });

    await play(HEART);
    await h.page.click('#acts button:has-text("Send hug")');
    expect(await h.page.evaluate(() => ({ hugs: (globalThis as { __hugs?: string[] }).__hugs, words: document.getElementById('words')!.textContent })))
      .toEqual({ hugs: ['hug'], words: 'Hug queued ♥' });
  });

  it('offers no "Add to it" on a drawing of 16 strokes, and a preview only closes', async () => {
    const full = encodeTrace(Array.from({ length: 16 }, (_, i) => ({ ink: i % 5, points: [{ x: 20 * i + 10, y: 40, t: 0 }, { x: 20 * i + 10, y: 150, t: 200 }] })))!;
    expect((await play(full)).buttons).toEqual(['Replay', 'Read note', 'Send hug']);
    expect((await play(HEART, true)).buttons).toEqual(['Replay', 'Close']);
    await h.page.click('#acts button:has-text("Close")');
    // Put away, the drawing stops at once: the pen leaves the pet's hand.
    expect(await h.page.evaluate(() => ({ on: document.getElementById('bubble')!.classList.contains('on'), pen: globalThis.__pomuDesk!.behaviour.state.pen })))
      .toEqual({ on: false, pen: undefined });
  });

  const refusals: [string, string, string][] = [
    ['of another version', bytes([2, 2, 2, 10, 20, 0, 30, 40, 255]), ''],
    ['longer than a trace can be', 'A'.repeat(944), ''],
    ['cut short', bytes([1, 0, 2, 10, 20, 0, 30, 40]), ''],
    ['while do-not-disturb is on', HEART, 'S.dnd = true'],
    ['while the menu is open', HEART, 'd.behaviour.ui.menuOpen = true'],
    ['while the pet is held', HEART, 'd.placement.held = true'],
  ];
  it.each(refusals)('refuses a drawing %s and shows nothing', async (_name, trace, setup) => {
    const shown = await h.page.evaluate(
      ({ trace, setup }) => {
        const d = globalThis.__pomuDesk!;
        const S = d.behaviour.state;
        d.behaviour.ctx.hush();
        const undo = { dnd: S.dnd, menu: d.behaviour.ui.menuOpen, held: d.placement.held };
        // eslint-disable-next-line no-new-func
        new Function('d', 'S', setup)(d, S);
        const played = d.interaction.skyNotes.play(trace, { t: 'hi', tone: 'tender', trace, at: Date.now() });
        const bubble = document.getElementById('bubble')!;
        const out = { played, on: bubble.classList.contains('on'), drawing: !(document.getElementById('drawing') as HTMLCanvasElement).hidden, pen: S.pen };
        S.dnd = undo.dnd;
        d.behaviour.ui.menuOpen = undo.menu;
        d.placement.held = undo.held;
        return out;
      },
      { trace, setup },
    );
    expect(shown).toEqual({ played: false, on: false, drawing: false, pen: undefined });
  });
});

describe('a sky note with reduced motion', () => {
  it('shows the whole drawing at once, with no pen in the pet’s hand', async () => {
    const h = await openQuietDesk({ reducedMotion: 'reduce' });
    const out = await h.page.evaluate((t) => {
      const d = globalThis.__pomuDesk!;
      const played = d.interaction.skyNotes.play(t, null);
      return { played, reduced: d.behaviour.reduced(), pen: d.behaviour.state.pen, mood: d.behaviour.state.mood };
    }, HEART);
    expect(out).toEqual({ played: true, reduced: true, pen: undefined, mood: 'love' });
    await h.screenshot('sky-desk-reduced');
    await h.close();
  });
});
