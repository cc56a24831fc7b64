// The pet's day on the real program: the introduction on a first run, the
// first hello of a later day with the days together, the check-in, a gift
// letter in its giver's words, and a broken focus record left by an earlier
// run.
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { useTestDesktop } from './testDesktop';

const { host, shot, restart } = useTestDesktop({ width: 1280, height: 800, strut: 60, host: true });

const words = () => host.evaluate<string>('main', "return document.getElementById('words').textContent;");
/** Resolves once the page has painted what it shows now. */
const painted = () => host.evaluate('main', 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 0;');

describe('the daily rhythm on the desktop', () => {
  it('introduces itself on the first run', async () => {
    await waitFor('the introduction', async () => (await words()) === 'Hi friend! I’m Nibbo ♥', 15_000);
    shot('rhythm-host-intro');
    expect(await host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.stored.intro;')).toBe(true);
  });

  it('says hello on a later day with the days together', async () => {
    // The first hello of the day waits for 05:00: the page's clock stands at 10:30 today, whatever the machine's says.
    await host.evaluate(
      'main',
      `const d = globalThis.__pomuDesk; const b = d.behaviour;
       const morning = new Date(); morning.setHours(10, 30, 0, 0);
       const shift = morning.getTime() - Date.now(); const real = b.clock.now;
       b.clock.now = () => real() + shift;
       d.behaviour.ctx.hush(); b.stored.hello = ''; b.stored.born = b.clock.now() - 3.5 * 86400000;
       b.state.clockIn = 0; b.state.sinceMove = 0; d.rhythm.check(); return 0;`,
    );
    // It follows the greeting by 5 s of the pet's own time, which runs slower on a loaded machine.
    await waitFor('the days together', async () => (await words()) === 'day 4 together ♥', 45_000);
    shot('rhythm-host-days');
  });

  it('asks how the owner is with five faces', async () => {
    await host.evaluate('main', "globalThis.__pomuDesk.behaviour.ctx.hush(); globalThis.__pomuDesk.interaction.offers.offer('checkin'); return 0;");
    await waitFor('the check-in', async () => (await words()) === 'how are you today?', 10_000);
    const faces = await host.evaluate<string[]>('main', "return [...document.querySelectorAll('#acts button')].map((b) => b.textContent);");
    expect(faces.slice(0, 5)).toEqual(['😄', '🥰', '😴', '😣', '😢']);
    shot('rhythm-host-checkin');
  });

  it('opens a gift letter with its names filled in and its signature below', async () => {
    await host.evaluate(
      'main',
      `const d = globalThis.__pomuDesk;
       localStorage.setItem('nibbo.cfg', JSON.stringify({ ...d.cfg(), owner: 'Mia', name: 'Pip', giver: 'Bo', giftFrom: 'Ann',
         notes: ['Dear {owner}, meet {name}! From {giver} <3'] }));
       d.checkConfig(); d.behaviour.ctx.hush();
       d.interaction.offers.offer('note', { text: d.cfg().notes[0], letter: true }); return 0;`,
    );
    await waitFor('the letter offered', async () => (await words()) === 'a note for you, Mia! tap me', 10_000);
    await host.evaluate('main', 'globalThis.__pomuDesk.interaction.offers.open(); return 0;');
    expect(await words()).toBe('Dear Mia, meet Pip! From Ann <3\nAnn');
    await painted();
    shot('rhythm-host-gift-letter');
  });

  it('drops a focus session no run could have stored, and removes it', async () => {
    await host.evaluate('main', `localStorage.setItem('nibbo.focus', JSON.stringify({ phase: 'focus', until: 1e20, len: -5e6, n: 0 })); return 0;`);
    await restart();
    await waitFor('a few frames', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk?.renders ?? 0;').catch(() => 0)) > 2, 20_000);
    expect(await host.evaluate('main', 'return [globalThis.__pomuDesk.behaviour.state.focus, localStorage.getItem("nibbo.focus")];')).toEqual([null, null]);
    expect(await host.evaluate<boolean>('main', "return document.getElementById('timer').hidden;")).toBe(true);
    await painted();
    shot('rhythm-host-focus-dropped');
  });
});
