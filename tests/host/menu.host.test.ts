// The pet menu in the real program under Xvfb, openbox and xcompmgr, driven
// by xdotool: right-click the pet, walk the menu with the keys, jot down a
// reminder, and see it come due on a clock moved 15 minutes on; the play
// strip under a resting cursor, the whisper's dragon costume, "Night" while
// the pet winds down for bed, and the menu above a shrunken pet on a small
// screen.
import { beforeAll, describe, expect, it } from 'vitest';
import { type Desktop, waitFor } from './desktop';
import { type Host, onThePet as petPoint, restOnThePet } from './host';
import { useTestDesktop } from './testDesktop';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** The test's view of one desktop with the program on it. */
function menuDesk(width: number, height: number) {
  const { desktop: desk, host, shot } = useTestDesktop({ width, height, strut: 40, host: true });
  beforeAll(async () => {
    await waitFor('a few frames', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk.renders;')) > 2, 15_000);
    await host.evaluate('main', 'globalThis.__pomuDesk.behaviour.life.stop(); return 0;');
  }, 60_000);
  return { desk, host, shot, ...helpers(desk, host) };
}

function helpers(desk: Desktop, host: Host) {
  const onThePet = () => petPoint(host);
  const menu = () =>
    host.evaluate<{ open: boolean; position: string; active: string; sizing: boolean }>(
      'main',
      `const m = document.getElementById('menu');
       return { open: !m.hidden, position: m.dataset.position || '', active: document.activeElement?.textContent || document.activeElement?.id || '', sizing: m.classList.contains('sizing') };`,
    );
  // The pet may have taken a step between finding it and the click: find it again and retry.
  const rightClickThePet = async () => {
    for (let tries = 3; ; tries--) {
      // The click reaches the page only once the window takes the pointer there; it follows a
      // short rest, as a person's does (a menu opened at once may place itself before the pet settles).
      await restOnThePet(host, desk);
      await sleep(300);
      desk.xdotool('click', '3');
      const opened = await waitFor('the menu', async () => {
        const m = await menu();
        return m.open && !m.sizing;
      }, 2500).then(() => true, (e: unknown) => {
        if (tries <= 1) throw e;
        return false;
      });
      if (opened) return;
    }
  };
  /** Waits for the focus to reach `name`; says where it is when it does not. */
  const focusOn = async (name: string) => {
    await waitFor(`the focus on ${name}`, async () => (await menu()).active === name, 10_000).catch(() => undefined);
    expect((await menu()).active).toBe(name);
  };
  return { onThePet, menu, rightClickThePet, focusOn };
}

describe('the pet menu on the desktop', () => {
  const { desk, host, shot, menu, rightClickThePet, focusOn } = menuDesk(1280, 800);

  it('opens on right-click beside the pet, walks with the keys, and captures a reminder that comes due', async () => {
    await rightClickThePet();
    await sleep(300);
    expect(['left', 'right']).toContain((await menu()).position);
    shot('host-menu-beside');
    // Focus starts on "Play"; Right moves to the next control, Left back.
    expect((await menu()).active).toBe('Play');
    desk.xdotool('key', 'Right');
    await focusOn('Whisper');
    desk.xdotool('key', 'Left');
    desk.xdotool('key', 'Left');
    await focusOn('Remind me');
    desk.xdotool('key', 'Return');
    await waitFor('the capture page', () => host.evaluate<boolean>('main', `return document.activeElement?.getAttribute('aria-label') === 'Personal reminder';`), 10_000);
    desk.xdotool('type', '--delay', '20', 'Take a break in 15m');
    await sleep(200);
    shot('host-menu-capture');
    desk.xdotool('key', 'Return');
    await waitFor('the menu closed', async () => !(await menu()).open, 10_000);
    const stored = await host.evaluate<Array<{ text: string; at: number }>>('main', `return JSON.parse(localStorage.getItem('nibbo.rem') || '[]');`);
    expect(stored.map((r) => r.text)).toEqual(['Take a break']);
    // Fifteen minutes on: the page's clock is Date.now. A reminder waits for a pet at rest, and on a
    // loaded machine a scene begun meanwhile may outlast the wait: the pet starts none until it is held up.
    await host.evaluate(
      'main',
      `const real = Date.now; Date.now = () => real() + 15 * 60000 + 1000;
       const b = globalThis.__pomuDesk.behaviour; globalThis.__lifeTick = b.life.tick; b.life.tick = () => {}; b.life.stop();
       b.state.quirk = null; b.state.directT = 0; b.state.quietUntil = 0; return 0;`,
    );
    await waitFor('the reminder held up', () => host.evaluate<boolean>('main', `return globalThis.__pomuDesk.behaviour.state.offer?.kind === 'rem';`), 20_000);
    await host.evaluate('main', `globalThis.__pomuDesk.behaviour.life.tick = globalThis.__lifeTick; return 0;`);
    expect(await host.evaluate<string>('main', `return document.getElementById('words').textContent;`)).toBe('⏰ Take a break\n(tap me when done)');
    shot('host-reminder-due');
    await host.evaluate('main', `[...document.querySelectorAll('#acts button')].find((b) => b.textContent === '✓ done').click(); return 0;`);
    await waitFor('done', async () => (await host.evaluate<string>('main', `return document.getElementById('words').textContent;`)) === 'done! ✓', 10_000);
    expect(await host.evaluate<string>('main', `return localStorage.getItem('nibbo.rem');`)).toBe('[]');
  }, 90_000);

  it('at the right screen edge the menu stands left of the pet', async () => {
    // Summoned, the pet stays where it is put instead of going back to its corner.
    await host.evaluate('main', `const d = globalThis.__pomuDesk; const p = d.placement; d.layout.summon(30); p.dock(p.where().hi - 20); return 0;`);
    await sleep(600);
    await rightClickThePet();
    // The side settles once the window has grown toward the left.
    await waitFor('the menu beside the pet', async () => (await menu()).position === 'left', 10_000);
    shot('host-menu-right-edge');
    desk.xdotool('key', 'Escape');
    await waitFor('the menu closed', async () => !(await menu()).open, 10_000);
  }, 30_000);

  it('the play strip opens under a resting cursor and plays; the whisper puts on the dragon costume', async () => {
    // Where the last test left it: the desk layout keeps the pet in its corner.
    await sleep(600);
    // Nothing of the pet's own meanwhile: its scenes' quirks would close the strip.
    await host.evaluate('main', `const b = globalThis.__pomuDesk.behaviour; b.life.stop(); b.life.tick = () => {}; b.state.directT = 0; b.state.quirk = null; return 0;`);
    // Rest on the pet until the strip opens, then go to its fifth button; should the pet have moved
    // meanwhile (the desk layout keeps it in its corner), rest on it again.
    for (let tries = 3; ; tries--) {
      await restOnThePet(host, desk);
      const open = await waitFor('the play strip', () => host.evaluate<boolean>('main', `return !document.getElementById('shortcuts').hidden;`), 10_000).then(() => true, (e: unknown) => {
        if (tries <= 1) throw e;
        return false;
      });
      if (!open) continue;
      await sleep(200);
      if (tries === 3) shot('host-play-strip');
      // Its buttons take the click: the window keeps the cursor over the strip.
      const dance = await host.evaluate<{ x: number; y: number }>(
        'main',
        `const r = document.querySelectorAll('#shortcuts .play-strip button')[4].getBoundingClientRect();
         return globalThis.__pomuDesk.placement.pageToDesktop(r.left + r.width / 2, r.top + r.height / 2);`,
      );
      desk.xdotool('mousemove', String(dance.x), String(dance.y));
      const there = await waitFor('the cursor on the strip', () => host.evaluate<boolean>('main', `const p = globalThis.__pomuDesk.placement; return p.nearControl && p.pointer.ignoring === false && !document.getElementById('shortcuts').hidden;`), 3000).then(() => true, (e: unknown) => {
        if (tries <= 1) throw e;
        return false;
      });
      if (there) break;
    }
    desk.xdotool('click', '1');
    await waitFor('the dance', () => host.evaluate<boolean>('main', `return globalThis.__pomuDesk.behaviour.state.quirk === 'dance';`), 10_000);
    expect(await host.evaluate<boolean>('main', `return document.getElementById('shortcuts').hidden;`)).toBe(true);
    await host.evaluate('main', `globalThis.__pomuDesk.behaviour.state.quirk = null; return 0;`);

    await rightClickThePet();
    await host.evaluate('main', `[...document.querySelectorAll('#menu [role=menuitem]')].find((b) => b.textContent === 'Whisper').click(); return 0;`);
    await waitFor('the whisper form', () => host.evaluate<boolean>('main', `return document.activeElement?.getAttribute('aria-label') === 'Secret word';`), 10_000);
    desk.xdotool('type', '--delay', '30', 'rawr');
    await sleep(200);
    shot('host-whisper');
    desk.xdotool('key', 'Return');
    await waitFor('the dragon', () => host.evaluate<boolean>('main', `return document.getElementById('c').dataset.costume === 'dragon';`), 10_000);
    await sleep(1800);
    shot('host-dragon');
    await host.evaluate('main', `globalThis.__pomuDesk.behaviour.state.costumeT = 0.05; return 0;`);
    await waitFor('the costume off', () => host.evaluate<boolean>('main', `return document.getElementById('c').dataset.costume === undefined;`), 10_000);
  }, 60_000);
});

describe('"Night" from the pet menu at bedtime', () => {
  const { desk, host, shot, rightClickThePet } = menuDesk(1280, 800);
  const state = () =>
    host.evaluate<{ windDown: boolean; scene: string; cap: boolean; words: string; sit: number }>(
      'main',
      `const b = globalThis.__pomuDesk.behaviour; const S = b.state;
       return { windDown: S.windDown, scene: b.life.scene, cap: S.capT > 7 * 3600, words: document.getElementById('words').textContent, sit: S.now.sit };`,
    );

  it('ends the wind-down and plays the good night', async () => {
    // 23:40 on the page's clock (Date.now), the wind-down on, with every line said, past the first run's
    // introduction and the day's hello, and the daily clock asked at once.
    await host.evaluate(
      'main',
      `const d = globalThis.__pomuDesk; const cfg = d.cfg();
       localStorage.setItem('nibbo.cfg', JSON.stringify({ ...cfg, personality: { ...cfg.personality, chatty: 1, windDown: true } })); d.checkConfig();
       const real = Date.now; const t = new Date(real()); t.setHours(23, 40, 0, 0); const off = t.getTime() - real();
       globalThis.__realNow = real; Date.now = () => real() + off;
       const b = d.behaviour; b.stored.intro = true; b.stored.hello = new Date(Date.now()).toDateString(); b.life.stop(); b.ctx.hush(); b.state.quirk = null; b.state.walk = 0; b.state.directT = 0;
       d.rhythm.check(); return 0;`,
    );
    expect(await state()).toMatchObject({ windDown: true, scene: 'winddown' });
    await waitFor('the pet on its cushion', async () => (await state()).sit > 0.9, 15_000);
    shot('host-winddown');

    await rightClickThePet();
    // The menu may still move as the page lays it out beside the pet: point at "Night" until the
    // page has the pointer over it, then click.
    await waitFor('the pointer over "Night"', async () => {
      const night = await host.evaluate<{ x: number; y: number }>(
        'main',
        `const r = [...document.querySelectorAll('#menu [role=menuitem]')].find((b) => b.textContent === 'Night').getBoundingClientRect();
         return globalThis.__pomuDesk.placement.pageToDesktop(r.left + r.width / 2, r.top + r.height / 2);`,
      );
      desk.xdotool('mousemove', String(night.x), String(night.y));
      await sleep(150);
      return host.evaluate<boolean>(
        'main',
        `return [...document.querySelectorAll('#menu [role=menuitem]')].some((b) => b.textContent === 'Night' && b.matches(':hover'));`,
      );
    }, 10_000);
    desk.xdotool('click', '1');
    await waitFor('the good night', async () => {
      const s = await state();
      return s.cap && s.words === 'good night ♥';
    }, 10_000);
    expect(await state()).toMatchObject({ windDown: false, scene: 'goodnight' });
    await sleep(600);
    shot('host-goodnight');
    await host.evaluate('main', 'Date.now = globalThis.__realNow; return 0;');
  }, 60_000);
});

describe('the pet menu on a small screen', () => {
  const { desk, host, shot, menu, rightClickThePet } = menuDesk(360, 440);

  it('stands above the pet, which shrinks no further than 12 %', async () => {
    await rightClickThePet();
    await sleep(300);
    shot('host-menu-above-small');
    expect((await menu()).position).toBe('above');
    const zoom = await host.evaluate<number>('main', `return globalThis.__pomuDesk.menu.view.zoom;`);
    expect(zoom).toBeGreaterThanOrEqual(0.12);
    expect(zoom).toBeLessThan(1);
    const top = await host.evaluate<number>('main', `return document.getElementById('menu').getBoundingClientRect().top;`);
    expect(top).toBeGreaterThanOrEqual(6);
    desk.xdotool('key', 'Escape');
    await waitFor('the menu closed', async () => !(await menu()).open, 10_000);
    expect(await host.evaluate<number>('main', `return globalThis.__pomuDesk.menu.view.zoom;`)).toBe(1);
  }, 30_000);
});
