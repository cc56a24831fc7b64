// The desk senses in the real pet page, with a stand-in host whose `sense`
// answers what the test sets, and the page's clock faked: time moves only as
// far as the test runs it. `sense` is answered inside the page, so an answer
// takes no real time and a reading changes exactly when the test says.
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, pauseClock, QUIET_SENSE, type PageHandle } from '../../../tests/harness';

afterAll(closeHarness);

const START = new Date(2024, 2, 4, 10, 0).getTime();
/** A window in front with a text caret: the page then polls every 230 ms. */
const TYPING = { id: 77, l: 400, t: 100, r: 1500, b: 900, max: false, caret: [600, 500], petActive: false };

interface Desk {
  h: PageHandle;
  /** From now on `sense` answers this, and the page reads it at once. */
  sense(reading: Record<string, unknown>): Promise<void>;
  /** Runs the page's clock `ms` forward in small steps. */
  run(ms: number, step?: number): Promise<void>;
  /** Evaluates in the pet page with the desk at hand. */
  desk<T>(fn: string): Promise<T>;
}

let open: PageHandle | null = null;
afterEach(async () => {
  await open?.close();
  open = null;
});

/** Answers `sense` in the page from `globalThis.__sense`; everything else goes to the test's bridge. */
const SENSE_IN_PAGE = `(() => {
  const outer = globalThis.__pomuTestBridge;
  globalThis.__sense = ${JSON.stringify(QUIET_SENSE)};
  globalThis.__pomuTestBridge = {
    call: (cmd, args) => (cmd === 'sense' ? Promise.resolve(structuredClone(globalThis.__sense)) : outer.call(cmd, args)),
  };
})();`;

async function openDesk(options: { init?: string; sense?: Record<string, unknown>; storage?: Record<string, string> } = {}): Promise<Desk> {
  const h = await openPage('/index.html', {
    viewport: { width: 300, height: 308 },
    transparent: true,
    clockAt: START,
    ...(options.storage ? { storage: options.storage } : {}),
    init: SENSE_IN_PAGE + (options.init ?? ''),
    bridge: { 'window.cursor_position': { x: 900, y: 700 } },
  });
  open = h;
  const d = { h } as Desk;
  await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  // Record what the pet says and fires, through the seams every feature uses.
  await h.page.evaluate(() => {
    const b = globalThis.__pomuDesk!.behaviour;
    const w = globalThis as unknown as { __said: string[]; __fired: string[] };
    w.__said = [];
    w.__fired = [];
    const say = b.ctx.say;
    b.ctx.say = (text, seconds, opts) => (w.__said.push(text), say(text, seconds, opts));
    const fire = b.ctx.fire;
    b.ctx.fire = (t, always) => (w.__fired.push(t), fire(t, always));
  });
  await pauseClock(h);
  d.sense = (reading) =>
    h.page.evaluate((r) => {
      const v = { audio: 0, full: false, fg: null, perch: null, mic: false, ...r };
      (globalThis as unknown as { __sense: unknown }).__sense = v;
      (globalThis.__pomuDesk!.placement as { sense: unknown }).sense = structuredClone(v);
    }, reading);
  d.run = async (ms, step = 10) => {
    for (let t = 0; t < ms; t += step) await h.page.clock.runFor(step);
  };
  d.desk = (fn) => h.page.evaluate(`(() => { const d = globalThis.__pomuDesk; const b = d.behaviour; const S = b.state; return (${fn}); })()`);
  if (options.sense) await d.sense(options.sense);
  return d;
}

describe('desk senses in the pet page', () => {
  it('a call sends the pet to its corner and keeps it quiet until the call ends', async () => {
    const d = await openDesk();
    await d.desk('d.placement.dock(900)');
    await d.run(400);
    const away = d.h.callsOf('window.set_position').at(-1)!.args;
    expect(away.x).toBeGreaterThan(500);
    await d.sense({ mic: true });
    await d.run(700);
    expect(await d.desk('[S.call, b.ctx.mode(), b.life.scene]')).toEqual([true, 'call', '']);
    expect(d.h.callsOf('window.set_position').at(-1)!.args).toMatchObject({ x: 0 });
    // Chatter asked for during the call shows nothing.
    await d.desk("b.ctx.chat('la la la', 3)");
    await d.desk('b.ctx.backgroundChat()');
    await d.run(300);
    expect(await d.h.page.locator('#bubble').isHidden()).toBe(true);
    await d.h.screenshot('senses-call');
    await d.sense({});
    await d.run(700);
    expect(await d.desk('[S.call, b.ctx.mode()]')).toEqual([false, '']);
  });

  it('1.5 s of sound starts no music, 1.9 s does', async () => {
    const d = await openDesk({ sense: { fg: TYPING } });
    await d.run(500);
    expect(await d.desk('d.placement.senseMs')).toBe(230);
    // Sound from just after one frame to the first frame `seconds` later: the
    // frames in between see exactly that much sound.
    const sound = async (seconds: number) => {
      const frame = () => d.desk<[number, number]>('[d.steps, b.time]');
      const [n0] = await frame();
      while ((await frame())[0] === n0) await d.h.page.clock.runFor(5);
      const [, t0] = await frame();
      await d.sense({ fg: TYPING, audio: 0.3 });
      while ((await frame())[1] - t0 < seconds) await d.h.page.clock.runFor(5);
      await d.sense({ fg: TYPING });
    };
    await sound(1.5);
    await d.run(3000, 50);
    expect(await d.desk('S.music')).toBe(false);
    await sound(1.9);
    expect(await d.desk('S.music')).toBe(true);
  });

  it('dances to music when dancing is on, the sense poll speeding up', async () => {
    const d = await openDesk();
    await d.h.page.evaluate(() => {
      const cfg = JSON.parse(localStorage.getItem('nibbo.cfg') ?? '{}');
      localStorage.setItem('nibbo.cfg', JSON.stringify({ ...cfg, senses: { ...cfg.senses, dance: true } }));
      globalThis.__pomuDesk!.checkConfig();
    });
    await d.sense({ audio: 0.4 });
    await d.run(2500);
    await d.desk('b.life.stop()');
    await d.run(1200, 20);
    expect(await d.desk('[S.music, d.placement.senseMs]')).toEqual([true, 120]);
    const rolls = await d.desk<number[]>('[b.pose.rec.roll, b.pose.rec.armL]');
    expect(Math.abs(rolls[0]!) + Math.abs(rolls[1]!)).toBeGreaterThan(0.1);
    await d.h.screenshot('senses-dance');
  });

  // Two hours of focus run frame by frame: on a loaded machine that is slow.
  it('the fourth focus phase ends in the long break with its words', async () => {
    const d = await openDesk();
    await d.desk('d.senses.startFocus()');
    await d.run(2000, 50);
    expect(await d.desk('b.life.scene')).toBe('work');
    await d.h.screenshot('senses-focus');
    expect(await d.h.page.locator('#timer span').textContent()).toMatch(/^🍅 24:5\d$/);
    const said = () => d.h.page.evaluate(() => (globalThis as unknown as { __said: string[] }).__said.splice(0));
    await said();
    const breaks: Array<[number, string[]]> = [];
    for (let i = 0; i < 4; i++) {
      await d.h.page.clock.fastForward(25 * 60_000);
      await d.run(1500, 50);
      breaks.push([await d.desk<number>('S.focus.len / 60000'), await said()]);
      expect(await d.h.page.locator('#words').textContent()).toBe(breaks.at(-1)![1][0]);
      if (i === 3) await d.h.screenshot('senses-long-break-words');
      if (i < 3) {
        // The bubble's seconds and the stretch after it pass with the frames.
        await d.run(5000, 100);
        await d.h.page.clock.fastForward(5 * 60_000);
        await d.run(500, 50);
        expect(await said()).toEqual(['Back to it together?']);
        await d.run(4000, 100);
      }
    }
    expect(breaks).toEqual([
      [5, ['Break time! Stretch with me?']],
      [5, ['Break time! Stretch with me?']],
      [5, ['Break time! Stretch with me?']],
      [15, ['Long break! You earned it.']],
    ]);
    // The pill gives way to the bubble, and comes back once it has gone.
    expect(await d.h.page.locator('#timer').isHidden()).toBe(true);
    await d.run(4000, 100);
    expect(await d.h.page.locator('#timer').getAttribute('class')).toBe('rest');
    expect(await d.h.page.locator('#timer span').textContent()).toMatch(/^☕ 14:5\d$/);
    await d.h.screenshot('senses-long-break');
    expect(JSON.parse((await d.h.storage())['nibbo.focus']!)).toMatchObject({ phase: 'break', n: 4 });
  }, 180_000);

  it('a corrupt stored focus session shows no pill and is removed at start', async () => {
    const d = await openDesk({ storage: { 'nibbo.focus': JSON.stringify({ phase: 'focus', until: 1e20, len: -5e6, n: 0 }) } });
    await d.run(1000, 50);
    expect(await d.desk('[S.focus, b.ctx.mode(), b.life.scene]')).toEqual([null, '', '']);
    expect(await d.h.page.locator('#timer').isHidden()).toBe(true);
    expect(Object.hasOwn(await d.h.storage(), 'nibbo.focus')).toBe(false);
    await d.h.screenshot('senses-focus-corrupt');
  });

  it('do-not-disturb switched on in the editor starts "nest" within one frame; off ends it', async () => {
    const d = await openDesk();
    const editor = await d.h.openSibling(BLANK_PATH, { bridge: false });
    await d.desk("b.life.start('watch')");
    await d.run(300);
    await editor.page.evaluate(() => localStorage.setItem('nibbo.dnd', 'true'));
    await d.h.page.waitForFunction(() => globalThis.__pomuDesk!.behaviour.state.dnd);
    const steps = await d.desk<number>('d.steps');
    while ((await d.desk<number>('d.steps')) === steps) await d.h.page.clock.runFor(5);
    expect(await d.desk('b.life.scene')).toBe('nest');
    await d.run(9000, 50);
    expect(await d.desk('b.life.scene')).toBe('nest');
    await d.h.screenshot('senses-nest');
    await editor.page.evaluate(() => localStorage.setItem('nibbo.dnd', 'false'));
    await d.h.page.waitForFunction(() => !globalThis.__pomuDesk!.behaviour.state.dnd);
    expect(await d.desk('b.life.scene')).toBe('');
  });

  it('warns of a low battery once, again only after charging past 25 %', async () => {
    // A battery the test moves, standing in for the platform's.
    const init = `(() => {
      const listeners = new Map();
      const battery = {
        level: 0.5, charging: false,
        addEventListener: (t, f) => listeners.set(t, f),
        removeEventListener: (t) => listeners.delete(t),
      };
      globalThis.__battery = (level, charging) => {
        const changed = battery.charging !== charging;
        battery.level = level;
        battery.charging = charging;
        listeners.get(changed ? 'chargingchange' : 'levelchange')?.();
      };
      Object.defineProperty(Navigator.prototype, 'getBattery', { value: () => Promise.resolve(battery), configurable: true });
    })();`;
    const d = await openDesk({ init });
    const fired = async () =>
      (await d.h.page.evaluate(() => (globalThis as unknown as { __fired: string[] }).__fired.splice(0))).filter((t) => t === 'lowBattery' || t === 'plugIn');
    const set = (level: number, charging: boolean) =>
      d.h.page.evaluate(([l, c]) => (globalThis as unknown as { __battery: (l: number, c: boolean) => void }).__battery(l as number, c as boolean), [level, charging]);
    const steps: Array<[number, boolean]> = [
      [0.19, false],
      [0.22, false],
      [0.19, false],
      [0.3, true],
      [0.19, false],
    ];
    const seen: string[][] = [];
    for (const [level, charging] of steps) {
      await set(level, charging);
      await d.run(1200, 50);
      seen.push(await fired());
      if (seen.length === 1) expect(await d.desk('b.picture && b.picture.name')).toBe('battery');
    }
    expect(seen).toEqual([['lowBattery'], [], [], ['plugIn'], ['lowBattery']]);
  });
});
