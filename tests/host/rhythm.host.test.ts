// The pet's day on the real program: the introduction on a first run, the
// first hello of a later day with the days together, and the check-in.
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { useTestDesktop } from './testDesktop';

const { host, shot } = useTestDesktop({ width: 1280, height: 800, strut: 60, host: true });

const words = () => host.evaluate<string>('main', "return document.getElementById('words').textContent;");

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
});
