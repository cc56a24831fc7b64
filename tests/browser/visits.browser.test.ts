// Visits on the pet page in a stand-in host: the editor (a second page on the
// same origin) asks for a preview visit over the preview channel, Mint walks
// in beside the pet, hugs and dances, walks off, and its rig leaves nothing
// on the GPU; the pet's own trip away shows the away button, which calls it
// home. Screenshots of each moment land in build/screenshots.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage, type PageHandle } from '../harness';

afterAll(async () => {
  await closeHarness();
});

/** What the page shows of a visit, read in one go. */
interface VisitSeen {
  present: boolean;
  doing: string | null;
  arrived: boolean;
  leaving: boolean;
  press: number;
  x: number;
  guest: number;
  canvasWidth: number;
}

let h: PageHandle;
let editor: PageHandle;

const seen = (): Promise<VisitSeen> =>
  h.page.evaluate(() => {
    const d = globalThis.__pomuDesk!;
    const v = d.visits.visitor;
    return {
      present: v !== null,
      doing: v?.doing ?? null,
      arrived: v?.arrived ?? false,
      leaving: v?.leaving ?? false,
      press: v?.press ?? 0,
      x: v?.x ?? 0,
      guest: footprintGuest(),
      canvasWidth: document.getElementById('c')!.getBoundingClientRect().width,
    };
    function footprintGuest(): number {
      const c = document.getElementById('c')!;
      return (c.getBoundingClientRect().width - Math.round(280 * d.cfg().size)) / 2;
    }
  });

/** Polls the visit until `p` holds; gives what was seen then. */
async function until(p: (s: VisitSeen) => boolean, what: string, timeout = 30_000): Promise<VisitSeen> {
  let last: VisitSeen | null = null;
  await expect
    .poll(
      async () => {
        last = await seen();
        return p(last);
      },
      { timeout, interval: 50, message: what },
    )
    .toBe(true);
  return last!;
}

/** The GPU's live geometries once the frame after now has been drawn. */
async function geometries(): Promise<number> {
  return h.page.evaluate(async () => {
    const d = globalThis.__pomuDesk!;
    const n = d.renders;
    d.scheduler.wake();
    const t0 = performance.now();
    while (d.renders === n && performance.now() - t0 < 5000) await new Promise((r) => setTimeout(r, 16));
    return d.renderer.webgl?.info.memory.geometries ?? -1;
  });
}

beforeAll(async () => {
  h = await openPage('/index.html', {
    viewport: { width: 720, height: 340 },
    transparent: true,
    storage: { 'nibbo.cfg': JSON.stringify({ v: 2, giver: 'Robin', desk: { roam: false } }) },
    bridge: { 'window.cursor_position': { x: 700, y: 900 } },
  });
  await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  // The pet stands in the middle of the screen, awake and with nothing of its own to do.
  await h.page.evaluate(() => {
    const d = globalThis.__pomuDesk!;
    d.behaviour.life.stop();
    // The daily clock's own moments (a bedtime wind-down at night) would end the visit's scene.
    delete d.behaviour.hooks.dailyClock;
    d.behaviour.state.touchAt = Date.now();
    // A first floating symbol makes the one geometry every sprite shares.
    d.pet().emit('heart');
  });
  editor = await h.openSibling('/editor.html', { bridge: false });
}, 60_000);

describe('a preview visit', () => {
  it('shows Mint beside the pet, widens the window for it, and frees its rig once it walked off', async () => {
    expect(await h.page.evaluate(() => globalThis.__pomuDesk!.renderer.tier)).toBe('gpu');
    // Let the pet's own symbol finish before counting what lives on the GPU.
    await h.page.waitForTimeout(1800);
    const before = await geometries();
    expect(before).toBeGreaterThan(20);
    const sizesBefore = h.callsOf('window.set_size').length;

    const answer = await editor.page.evaluate(
      () =>
        new Promise<unknown>((resolve) => {
          const ch = new BroadcastChannel('nibbo.sky.preview');
          ch.onmessage = (e) => {
            if ((e.data as { request?: string }).request === '00112233445566ff') {
              ch.close();
              resolve(e.data);
            }
          };
          ch.postMessage({ request: '00112233445566ff', preview: 'visit' });
          setTimeout(() => resolve(null), 3000);
        }),
    );
    expect(answer).toEqual({ request: '00112233445566ff', played: true });

    const walking = await until((s) => s.present && !s.arrived && Math.abs(s.x) < 4.6, 'Mint walking in');
    expect(walking.guest).toBe(Math.round(0.74 * 280 * 0.6));
    await h.screenshot('visit-arriving');
    const sizes = h.callsOf('window.set_size').slice(sizesBefore);
    expect(sizes.at(-1)?.args).toEqual({ width: 300 + 2 * walking.guest, height: 308 });
    const during = await geometries();
    expect(during).toBeGreaterThan(before);

    await until((s) => s.doing === 'hug' && s.press > 0.9, 'Mint hugging');
    expect(await h.page.evaluate(() => globalThis.__pomuDesk!.behaviour.life.scene)).toBe('host');
    await h.screenshot('visit-hugging');
    await until((s) => s.doing === 'dance', 'Mint dancing');
    await h.page.waitForTimeout(900);
    await h.screenshot('visit-dancing');
    await until((s) => s.doing === 'sit', 'Mint sitting', 15_000);
    await h.page.waitForTimeout(1200);
    await h.screenshot('visit-sitting');

    await until((s) => s.leaving && Math.abs(s.x) > 3.3, 'Mint walking off', 30_000);
    await h.screenshot('visit-leaving');
    const gone = await until((s) => !s.present, 'Mint gone', 10_000);
    expect(gone.guest).toBe(0);
    expect(h.callsOf('window.set_size').at(-1)?.args).toEqual({ width: 300, height: 308 });
    // Its symbols fade on the pet's side; then only the pet's own geometries are left.
    await h.page.waitForTimeout(2500);
    expect(await geometries()).toBe(before);
    expect(h.errors).toEqual([]);
  }, 120_000);

  it('is refused while a visitor is on stage, and malformed requests get no answer', async () => {
    const answers = await editor.page.evaluate(
      () =>
        new Promise<unknown[]>((resolve) => {
          const got: unknown[] = [];
          const ch = new BroadcastChannel('nibbo.sky.preview');
          ch.onmessage = (e) => void got.push(e.data);
          ch.postMessage({ request: 'not-an-id', preview: 'visit' });
          ch.postMessage({ request: 'aaaaaaaaaaaaaaaa', preview: 'visit' });
          ch.postMessage({ request: 'bbbbbbbbbbbbbbbb', preview: 'visit' });
          setTimeout(() => {
            ch.close();
            resolve(got);
          }, 1500);
        }),
    );
    expect(answers).toEqual([
      { request: 'aaaaaaaaaaaaaaaa', played: true },
      { request: 'bbbbbbbbbbbbbbbb', played: false },
    ]);
    await h.page.evaluate(() => globalThis.__pomuDesk!.visits.guest.leave());
    await until((s) => !s.present, 'Mint gone', 10_000);
  }, 30_000);
});

describe('the pet away visiting', () => {
  it('walks off and leaves the away button, which calls it home', async () => {
    await h.page.evaluate(() => {
      const d = globalThis.__pomuDesk!;
      d.behaviour.state.leaveX = d.placement.where().x;
      d.behaviour.life.start('leave');
    });
    await h.page.waitForFunction(() => globalThis.__pomuDesk!.behaviour.state.away !== null, undefined, { timeout: 20_000 });
    const button = await h.page.evaluate(() => {
      const b = document.getElementById('away')!;
      const r = b.getBoundingClientRect();
      return { hidden: b.hidden, text: b.textContent, label: b.getAttribute('aria-label'), w: r.width, bottom: innerHeight - r.bottom, canvas: document.getElementById('c')!.style.visibility };
    });
    expect(button).toMatchObject({ hidden: false, text: 'Visiting Robin · call home', label: 'Visiting Robin · call home', canvas: 'hidden' });
    expect(button.w).toBeGreaterThan(100);
    await h.screenshot('visit-away');
    await h.page.click('#away');
    await h.page.waitForFunction(() => !globalThis.__pomuDesk!.placement.ghost, undefined, { timeout: 20_000 });
    expect(await h.page.evaluate(() => document.getElementById('away')!.hidden)).toBe(true);
    await h.page.waitForFunction(() => document.getElementById('words')?.textContent === 'I’m home! ♥', undefined, { timeout: 20_000 });
    await h.screenshot('visit-home');
  }, 60_000);
});
