// The pet's day in the real page, with its clock set to the moment a test
// needs and moving only as far as the test runs it: a special day and a gift
// letter in the owner's and the giver's words, and "Night" chosen from the
// menu while the pet winds down for bed.
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeHarness, openDeskPage, type DeskPageHandle, type PageHandle } from '../harness';

afterAll(closeHarness);

/** A local time in March 2024; the owner's special day is the 5th. */
const MARCH = (d: number, h: number, min: number) => new Date(2024, 2, d, h, min).getTime();

const CFG = {
  owner: 'Mia',
  name: 'Pip',
  giver: 'Bo',
  giftFrom: 'Ann',
  notes: ['Dear {owner}, meet {name}! From {giver} <3'],
  dates: [{ label: 'Happy anniversary, {owner}! <3', m: 3, d: 5 }],
  desk: { roam: false },
  // Every line a card or scene may say is said, so the pictures show it.
  personality: { chatty: 1 },
};

type Desk = DeskPageHandle;

let open: PageHandle | null = null;
afterEach(async () => {
  await open?.close();
  open = null;
});

async function openDesk(at: number, state: Record<string, unknown>): Promise<Desk> {
  const d = await openDeskPage(at, CFG, { born: at - 3 * 86_400_000, intro: true, noteAt: at, ...state });
  open = d.h;
  return d;
}

/** A pet with nothing going on, so the daily clock's check runs its rules. */
const AT_EASE = 'b.life.stop(), S.quirk = null, S.walk = 0, b.ctx.hush()';
const words = (d: Desk) => d.h.page.locator('#words').textContent();

describe('the daily rhythm in the pet page', () => {
  it('a special day and a gift letter show the owner’s words with their names filled in', async () => {
    const d = await openDesk(MARCH(5, 9, 0), { hello: '' });
    await d.desk(`(${AT_EASE}, d.rhythm.check())`);
    // The first hello of the day, then the day's own message 11 s later.
    await d.runUntil(`document.getElementById('words').textContent === 'Happy anniversary, Mia! <3'`, 20_000);
    await d.run(300);
    await d.h.screenshot('rhythm-special-day');

    await d.desk(`(${AT_EASE}, d.interaction.offers.offer('note', { text: d.cfg().notes[0], letter: true }))`);
    expect(await words(d)).toBe('a note for you, Mia! tap me');
    await d.desk('d.interaction.offers.open()');
    // "{giver}" is who gave the gift and signed it (Ann), not the partner (Bo).
    expect(await words(d)).toBe('Dear Mia, meet Pip! From Ann <3\nAnn');
    expect(await d.h.page.locator('#head').textContent()).toBe('Gift letter');
    await d.run(300);
    await d.h.screenshot('rhythm-gift-letter');
  });

  it('"Night" from the menu during the wind-down ends it and plays the good night', async () => {
    // The evening of the 4th, no special day: the night cap is what the pet wears after good night.
    const evening = MARCH(4, 23, 40);
    const d = await openDesk(evening, { hello: new Date(evening).toDateString() });
    await d.desk(`(${AT_EASE}, d.rhythm.check())`);
    expect(await d.desk('[S.windDown, b.life.scene]')).toEqual([true, 'winddown']);
    await d.runUntil('S.cushion && S.now.sit > 0.9', 10_000);
    await d.h.screenshot('rhythm-winddown');

    await d.h.page.click('#c', { button: 'right', position: { x: 100, y: 150 } });
    await d.runUntil(`!document.getElementById('menu').hidden && !document.getElementById('menu').classList.contains('sizing')`, 5000);
    await d.h.page.getByRole('menuitem', { name: 'Night' }).click({ timeout: 5000 });
    expect(await d.desk('[S.windDown, b.life.scene, S.cushion]')).toEqual([false, 'goodnight', false]);
    await d.run(600);
    expect(await d.desk('[S.mood, S.capT > 7 * 3600]')).toEqual(['sleepy', true]);
    expect(await words(d)).toBe('good night ♥');
    await d.runUntil('S.now.sit < 0.1', 5000);
    await d.h.screenshot('rhythm-goodnight');
    await d.runUntil(`b.life.scene !== 'goodnight'`, 10_000);
    expect(await d.desk('b.stored.nightOff')).toBe(new Date(evening).toDateString());

    // Later that night the wind-down does not come back.
    await d.h.page.clock.fastForward(40 * 60_000);
    await d.desk(`(${AT_EASE}, d.rhythm.check())`);
    expect(await d.desk('[S.windDown, b.life.scene]')).toEqual([false, '']);
  });
});
