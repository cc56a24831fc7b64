// The toy games and the pet's little moments on the real program: "Play
// ball" from the pet menu with the ball tapped by xdotool, the butterfly
// tapped onto the pet, the memory jar held up, and the day's new leaf kept
// across a restart.
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { petAtEase, restOnThePet } from './host';
import { petWindowShot, quietPet } from './petWindow';
import { useTestDesktop } from './testDesktop';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const t = useTestDesktop({ width: 1280, height: 800, strut: 40, host: { ready: quietPet } });
const desk = t.desktop;
const host = t.host;

const shot = (name: string) => petWindowShot((n) => t.shot(n), host, name);

/** A desktop point on the named touch region of the pet (ball, butterfly, …), or null. */
function pointOn(part: string): Promise<{ x: number; y: number } | null> {
  return host.evaluate<{ x: number; y: number } | null>(
    'main',
    `const d = globalThis.__pomuDesk, p = d.placement, pet = d.pet();
     const duck = Math.round(d.behaviour.state.now.duck * p.window.petH / p.window.scale);
     const ox = p.x + p.window.winW / 2, oy = p.y + p.window.winH - p.window.petH / 2;
     let n = 0, sx = 0, sy = 0;
     for (let y = -p.window.winH + p.window.petH / 2; y < p.window.petH / 2; y += 3) for (let x = -p.window.winW / 2; x < p.window.winW / 2; x += 3) {
       // Only where the pointer can go: the window may stand partly off the screen.
       if (ox + x < 0 || ox + x >= screen.width || oy + y < 0) continue;
       if (pet.touch.at(x / p.window.scale, y / p.window.scale - duck) === ${JSON.stringify(part)}) { n++; sx += x; sy += y; }
     }
     // The middle of the region, where a moving toy is still found a moment later.
     return n === 0 ? null : { x: Math.round(ox + sx / n), y: Math.round(oy + sy / n) };`,
  );
}

/**
 * Taps a moving toy: aims, lets the window take the pointer, aims again and
 * clicks, until `done` says the tap arrived.
 */
function tapOn(part: string, done: () => Promise<boolean>, timeoutMs = 15_000): Promise<boolean> {
  return waitFor(`a tap on the ${part}`, async () => {
    const first = await pointOn(part);
    if (!first) return false;
    desk.xdotool('mousemove', String(first.x), String(first.y));
    await waitFor('the pointer taken', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.placement.over;'), 1000).catch(() => false);
    const now = await pointOn(part);
    if (!now) return false;
    desk.xdotool('mousemove', String(now.x), String(now.y), 'click', '1');
    await sleep(150);
    return done();
  }, timeoutMs);
}

const scene = () => host.evaluate<string>('main', 'return globalThis.__pomuDesk.behaviour.life.scene;');

describe('toy games and little moments on the desktop', () => {
  it('plays ball from the menu; a tap on the ball sends it rolling', async () => {
    // Right-click the pet, then "Play" and "Play ball".
    expect(await pointOn('belly')).not.toBeNull();
    // The click reaches the page only once the window takes the pointer there; it follows a short rest.
    await restOnThePet(host, desk);
    await sleep(300);
    desk.xdotool('click', '3');
    await waitFor('the menu', () => host.evaluate<boolean>('main', "return !document.getElementById('menu').hidden;"), 10_000);
    const click = (label: string) =>
      host.evaluate<boolean>(
        'main',
        `const b = [...document.querySelectorAll('#menu button')].find((e) => e.textContent.trim() === ${JSON.stringify(label)});
         if (b) b.click(); return !!b;`,
      );
    expect(await click('Play')).toBe(true);
    await waitFor('the games', () => click('Play ball'), 10_000);
    await waitFor('the ball game', async () => (await scene()) === 'ball', 10_000);
    await sleep(900);
    await shot('games-host-ball');

    // Tap the ball as someone playing would.
    await host.evaluate('main', 'globalThis.__pomuDesk.behaviour.ctx.hush(); return 0;');
    const ballAt = () =>
      host.evaluate<{ x: number; y: number; rot: number }>('main', "const p = globalThis.__pomuDesk.pet().prop('ball'); return { x: p.position.x, y: p.position.y, rot: p.rotation.z };");
    const before = await ballAt();
    // A tap throws the ball up (higher than a bat does) and rolls it.
    await tapOn('ball', async () => (await ballAt()).y > 0.45);
    const up = await ballAt();
    await shot('games-host-ball-tapped');
    expect(up.rot).not.toBe(before.rot);
    // The game plays on to its end and puts the ball away.
    await waitFor('the game over', async () => (await scene()) !== 'ball', 60_000);
    expect(await host.evaluate<number | null>('main', 'return globalThis.__pomuDesk.behaviour.ballX;')).toBeNull();
  }, 120_000);

  it('a tap on the butterfly perches it on the pet while the scene waits', async () => {
    await host.evaluate("main", "const b = globalThis.__pomuDesk.behaviour; b.ctx.hush(); b.life.start('butterfly'); return 0;");
    await sleep(1500);
    await shot('games-host-butterfly');
    // It flutters about.
    await tapOn('butterfly', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.perchT > 0;'));
    // Read while it sits (2.35 s of the pet's time): a slow round trip must not outlast the perch.
    const perched = await waitFor('the butterfly on the pet', () =>
      host.evaluate<{ scene: string; perch: number; perchT: number } | null>(
        'main',
        "const d = globalThis.__pomuDesk; const perch = d.pet().prop('butterfly').perch; return perch > 0 || d.behaviour.perchT === 0 ? { scene: d.behaviour.life.scene, perch, perchT: d.behaviour.perchT } : null;",
      ), 10_000);
    expect(perched.scene).toBe('butterfly');
    expect(perched.perch).toBeGreaterThan(0);
    await sleep(900);
    await shot('games-host-butterfly-perched');
    await waitFor('off again', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.perchT === 0;'), 10_000);
    await waitFor('the butterfly gone', async () => (await scene()) !== 'butterfly', 40_000);
  }, 90_000);

  it('holds up the memory jar with the count on its face, and a milestone with the crown', async () => {
    // Each jar starts from a pet at ease: a scene waits while the pet walks, dozes or looks at an offer.
    const hold = async (arg: string): Promise<void> => {
      await petAtEase(host);
      await host.evaluate('main', `const b = globalThis.__pomuDesk.behaviour; b.ctx.hush(); b.state.crownT = 0; b.life.start('jar'${arg}); return 0;`);
      await waitFor('the jar held up', () => host.evaluate<boolean>('main', "return globalThis.__pomuDesk.behaviour.picture?.name === 'jar';"), 10_000);
      // Raised into view for the picture.
      await sleep(1000);
    };
    // Pats and sips as the desk counts them: in the pet's memory and in the jar.
    await host.evaluate(
      'main',
      "const b = globalThis.__pomuDesk.behaviour; b.mem.bump('pats', 12); b.mem.bump('water', 2); for (let i = 0; i < 12; i++) b.partner.jarCount('pat'); b.partner.jarCount('water'); b.partner.jarCount('water'); return 0;",
    );
    await waitFor('the jar counted them', () => host.evaluate<boolean>('main', "return (globalThis.__pomuDesk.behaviour.ctx.jarCounts('today')?.pat ?? 0) >= 12;"), 10_000);
    await hold('');
    const today = await host.evaluate<{ picture: unknown; total: number; pats: number }>(
      'main',
      "const b = globalThis.__pomuDesk.behaviour; const c = b.ctx.jarCounts('today'); return { picture: b.picture, total: Object.values(c).reduce((a, n) => a + n, 0), pats: c.pat };",
    );
    expect(today.pats).toBeGreaterThanOrEqual(12);
    expect(today.picture).toEqual({ name: 'jar', arg: { count: today.total, label: 'TODAY' } });
    await shot('games-host-jar');
    await hold(", { kind: 'hug', n: 1000 }");
    const said = await host.evaluate<{ words: string; n: string }>(
      'main',
      "return { words: document.getElementById('words').textContent, n: new Intl.NumberFormat(navigator.language).format(1000) };",
    );
    expect(said.words).toBe(`${said.n} hugs ♥`);
    await shot('games-host-jar-milestone');
    // The crown, unless it is night on the page's clock: from 23:00 to 5:00 the night cap comes first.
    const worn = await host.evaluate<{ wearing: string[]; hour: number }>(
      'main',
      'const d = globalThis.__pomuDesk; return { wearing: d.pet().wearing, hour: new Date(d.behaviour.clock.now()).getHours() };',
    );
    expect(worn.wearing).toContain(worn.hour >= 23 || worn.hour < 5 ? 'nightcap' : 'crown');
    // The longest label: the days since the jar began.
    await hold(", { kind: 'days', n: 100 }");
    expect(await host.evaluate<unknown>('main', 'return globalThis.__pomuDesk.behaviour.picture.arg;')).toEqual({ count: 100, label: 'DAYS SINCE THE JAR BEGAN' });
    await shot('games-host-jar-days');
  }, 120_000);

  it("grows the day's new leaf and keeps it across a restart", async () => {
    await waitFor('no scene', async () => (await scene()) !== 'jar', 8000);
    await host.evaluate("main", "const b = globalThis.__pomuDesk.behaviour; b.ctx.hush(); b.state.crownT = 0; b.life.start('leaf'); return 0;");
    await waitFor('the leaf', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.pet().body.extraLeaf.visible;'), 10_000);
    await sleep(1200);
    await shot('games-host-leaf');
    // Today on the page's own clock, read with the record: the test's clock may be in the next day by now.
    const leaf = await host.evaluate<{ stored: string; today: string }>(
      'main',
      "return { stored: JSON.parse(localStorage.getItem('nibbo.state')).leaf, today: new Date(globalThis.__pomuDesk.behaviour.clock.now()).toDateString() };",
    );
    expect(leaf.stored).toBe(leaf.today);
    await t.restart();
    expect(await host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.pet().body.extraLeaf.visible;')).toBe(true);
    await shot('games-host-leaf-restarted');
    // The next day it is gone.
    await host.evaluate('main', 'const real = Date.now; Date.now = () => real() + 86_400_000; return 0;');
    await waitFor('the leaf gone', async () => !(await host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.pet().body.extraLeaf.visible;')), 10_000);
    await shot('games-host-leaf-next-day');
  }, 90_000);
});
