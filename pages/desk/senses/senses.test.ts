import { describe, expect, it } from 'vitest';
import { defaultConfig, type PetConfig } from '../../shared';
import type { WeatherPlace, WeatherReading } from '../../weather';
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { petStep } from '../pet/step';
import { createTestPet, type TestPet } from '../testing/behaviourFakes';
import { batteryReading, type BatteryLike } from './battery';
import { FOCUS_BACK_TEXT, FOCUS_BREAK_TEXT, FOCUS_LONG_BREAK_TEXT, focusMenuLabel, loadFocus, restoreFocus } from './focus';
import { focusPillModel } from './focusPill';
import { installSenses, type SensesOptions } from './installSenses';
import { QUIET_SCENES } from './quietScenes';
import { senseInterval } from './interval';

const DT = 0.2;
/** Hours of simulated frames take a while on a machine busy with other work. */
const BUSY_MACHINE_MS = 60_000;
const MIN = 60_000;

interface Desk {
  clock: FakeClock;
  store: MemoryStorage;
  pet: TestPet;
  senses: ReturnType<typeof installSenses>;
  fired: string[];
  said: string[];
  homes: number;
  /** Runs frames of `dt` for `seconds`; `each` sees every frame. */
  run(seconds: number, each?: () => void, dt?: number): void;
}

interface DeskOptions {
  cfg?: (c: PetConfig) => void;
  store?: MemoryStorage;
  senses?: Partial<SensesOptions>;
  /** Only the quiet-time scenes: nothing else the pet might start gets in the way. */
  quietOnly?: boolean;
}

function newDesk(o: DeskOptions = {}): Desk {
  const clock = new FakeClock(new Date(2024, 2, 4, 10, 0).getTime());
  const store = o.store ?? new MemoryStorage();
  const cfg = defaultConfig();
  o.cfg?.(cfg);
  const deps = { modules: [QUIET_SCENES], ...(o.quietOnly ? { scenes: {} } : {}) };
  const pet = createTestPet({ clock, random: seededRandom(5), store, cfg, deps });
  const b = pet.b;
  const d: Desk = {
    clock,
    store,
    pet,
    senses: null as unknown as Desk['senses'],
    fired: [],
    said: [],
    homes: 0,
    run(seconds, each, dt = DT) {
      const n = Math.round(seconds / dt);
      for (let i = 0; i < n; i++) {
        clock.advance(dt * 1000);
        petStep(b, dt, clock.now() / 1000);
        pet.runTimers();
        each?.();
      }
    },
  };
  const fire0 = b.ctx.fire;
  b.ctx.fire = (t, always) => {
    d.fired.push(t);
    return fire0(t, always);
  };
  const say0 = b.ctx.say;
  b.ctx.say = (text, seconds, opts) => {
    d.said.push(text);
    return say0(text, seconds, opts);
  };
  d.senses = installSenses(b, { store, seams: { home: () => void d.homes++ }, ...o.senses });
  return d;
}

describe('sense poll interval', () => {
  const calm = { held: false, falling: false, dancing: false, caret: false, asleep: false, far: false, lite: false };
  it.each([
    ['held', { held: true, caret: true, asleep: true }, 120],
    ['falling', { falling: true }, 120],
    ['dancing', { dancing: true, far: true }, 120],
    ['a caret', { caret: true, asleep: true }, 230],
    ['asleep', { asleep: true, far: true }, 1000],
    ['cursor far', { far: true }, 600],
    ['lite', { lite: true }, 600],
    ['anything else', {}, 300],
  ])('%s: %i ms', (_name, facts, ms) => {
    const f = { ...calm, ...facts };
    expect(senseInterval(f.held, f.falling, f.dancing, f.caret, f.asleep, f.far, f.lite)).toBe(ms);
  });

  it('is set by the step from what the pet does', () => {
    const d = newDesk();
    const P = d.pet.P;
    d.run(0.4);
    expect(P.senseMs).toBe(300);
    P.sense = { ...P.sense, fg: { id: 4, l: 0, t: 0, r: 500, b: 500, caret: [20, 400] } };
    d.run(0.2);
    expect(P.senseMs).toBe(230);
    P.held = true;
    d.run(0.2);
    expect(P.senseMs).toBe(120);
  });
});

describe('calls', () => {
  it('sends the pet home, stops its scene, and keeps it still and quiet while the call lasts', () => {
    const d = newDesk();
    const { b, P } = d.pet;
    b.life.start('watch');
    b.state.offer = { kind: 'task' };
    P.sense = { ...P.sense, mic: true };
    d.run(0.2);
    expect(b.state.call).toBe(true);
    expect(b.ctx.mode()).toBe('call');
    expect(d.homes).toBe(1);
    expect(b.life.scene).toBe('');
    expect(b.state.offer).toBeNull();
    const scenes = new Set<string>();
    d.run(600, () => scenes.add(b.life.scene));
    expect([...scenes]).toEqual(['']);
    expect(d.homes).toBe(1);
    P.sense = { ...P.sense, mic: false };
    d.run(0.2);
    expect(b.ctx.mode()).toBe('');
  });

  it('leaves a partner moment on show alone, and ignores the microphone with calls off', () => {
    const d = newDesk({ senses: { seams: { partnerBusy: () => true } } });
    const { b, P } = d.pet;
    b.state.offer = { kind: 'note' };
    P.sense = { ...P.sense, mic: true };
    d.run(0.2);
    expect(b.state.call).toBe(true);
    expect(b.state.offer).not.toBeNull();

    const off = newDesk({ cfg: (c) => void (c.senses.calls = false) });
    off.pet.P.sense = { ...off.pet.P.sense, mic: true };
    off.run(0.4);
    expect(off.pet.b.state.call).toBe(false);
  });
});

describe('music', () => {
  function sound(d: Desk, seconds: number, dt = DT): void {
    d.pet.P.sense = { ...d.pet.P.sense, audio: 0.3 };
    d.run(seconds, undefined, dt);
    d.pet.P.sense = { ...d.pet.P.sense, audio: 0 };
  }

  it('starts after 1.8 s of sound: 1.5 s is not music, 1.9 s is', () => {
    const short = newDesk();
    sound(short, 1.5, 0.05);
    short.run(3);
    expect(short.pet.b.state.music).toBe(false);
    const long = newDesk();
    sound(long, 1.9, 0.05);
    expect(long.pet.b.state.music).toBe(true);
  });

  it('greets music that just started, misses it when a long song ends, and stays silent with music off', () => {
    const d = newDesk({ quietOnly: true });
    sound(d, 40);
    expect(d.fired.filter((t) => t === 'musicOn')).toHaveLength(1);
    d.run(5);
    expect(d.pet.b.state.music).toBe(false);
    expect(d.fired).toContain('musicOff');

    const off = newDesk({ cfg: (c) => void (c.senses.music = false) });
    sound(off, 5);
    expect(off.pet.b.state.music).toBe(false);
  });

  it('dances only with dancing on, and polls fast while it does', () => {
    const still = newDesk();
    sound(still, 3);
    const b0 = still.pet.b;
    expect(b0.dance!(b0.pose.rec, DT, 1)).toBe(false);

    const d = newDesk({ quietOnly: true, cfg: (c) => void (c.senses.dance = true) });
    d.pet.P.sense = { ...d.pet.P.sense, audio: 0.3 };
    d.run(3);
    const b = d.pet.b;
    b.life.stop();
    let rolls = 0;
    d.run(2, () => {
      if (Math.abs(b.pose.rec.roll) > 0.01) rolls++;
    });
    expect(rolls).toBeGreaterThan(3);
    expect(d.pet.P.senseMs).toBe(120);
  });
});

describe('battery', () => {
  it('warns once below 20 % while discharging, again only after charging past 25 %', () => {
    const s = { lowGiven: false, charging: null as boolean | null };
    const steps: Array<[number, boolean, string[]]> = [
      [0.5, false, []],
      [0.19, false, ['lowBattery']],
      [0.18, false, []],
      [0.22, false, []],
      [0.19, false, []],
      [0.19, true, ['plugIn']],
      [0.26, true, []],
      [0.26, false, []],
      [0.19, false, ['lowBattery']],
    ];
    for (const [level, charging, events] of steps) expect(batteryReading(s, level, charging), `${level} ${charging}`).toEqual(events);
  });

  it('reacts to the platform battery a second after it runs low, and drops its listeners when switched off', async () => {
    const listeners = new Map<string, () => void>();
    const battery = {
      level: 0.5,
      charging: false,
      addEventListener: (type: string, l: () => void) => void listeners.set(type, l),
      removeEventListener: (type: string, l: () => void) => void (listeners.get(type) === l && listeners.delete(type)),
    } satisfies BatteryLike;
    const d = newDesk({ senses: { battery: () => Promise.resolve(battery) } });
    d.senses.watchBattery();
    await new Promise((ok) => setTimeout(ok, 0));
    expect(listeners.size).toBe(2);
    battery.level = 0.15;
    listeners.get('levelchange')!();
    d.run(0.8);
    expect(d.fired).not.toContain('lowBattery');
    d.run(0.4);
    expect(d.fired.filter((t) => t === 'lowBattery')).toHaveLength(1);
    expect(d.pet.b.picture?.name).toBe('battery');
    d.senses.battery.restart(false);
    expect(listeners.size).toBe(0);
  });
});

describe('weather countdown', () => {
  const place: WeatherPlace = { city: 'Chennai', lat: 13.1, lon: 80.3 };
  const reading: WeatherReading = { w: 'grey', c: 21, day: true, at: 0 };

  function weatherDesk(answer: () => Promise<WeatherReading>) {
    const requests: AbortSignal[] = [];
    let where: WeatherPlace | null = place;
    const d = newDesk({
      senses: {
        weather: {
          readPlace: () => where,
          fetch: (_p, signal) => {
            requests.push(signal);
            return answer();
          },
        },
      },
    });
    return { d, requests, setPlace: (p: WeatherPlace | null) => void (where = p) };
  }
  const flush = () => new Promise((ok) => setTimeout(ok, 0));

  it('looks first after 20 s, then every 3 hours, and the reading makes the day grey', async () => {
    const { d, requests } = weatherDesk(() => Promise.resolve(reading));
    d.run(19.8);
    expect(requests).toHaveLength(0);
    d.run(0.4);
    expect(requests).toHaveLength(1);
    await flush();
    expect(d.pet.b.ctx.weather()).toEqual(reading);
    expect(d.pet.b.ctx.grey()).toBe(true);
    expect(d.pet.b.state.wxIn).toBeGreaterThan(3 * 3600 - 1);
  });

  it('waits 10 minutes while the owner is away and 30 after a failure', async () => {
    const { d, requests } = weatherDesk(() => Promise.reject(new Error('weather 500')));
    d.run(0.2);
    d.pet.b.state.still = 700;
    d.pet.b.state.wxIn = 0.1;
    d.run(0.2);
    expect(requests).toHaveLength(0);
    expect(d.pet.b.state.wxIn).toBeCloseTo(600, 0);
    d.pet.b.state.still = 0;
    d.pet.b.state.wxIn = 0.1;
    d.run(0.2);
    expect(requests).toHaveLength(1);
    await flush();
    expect(d.pet.b.state.wxIn).toBeCloseTo(1800, 0);
  });

  it('a new place cancels the request in flight, forgets the weather and looks again in 2 s', async () => {
    let answer!: (r: WeatherReading) => void;
    const { d, requests, setPlace } = weatherDesk(() => new Promise<WeatherReading>((ok) => (answer = ok)));
    d.pet.b.state.wx = reading;
    d.pet.b.state.wxIn = 0.1;
    d.run(0.2);
    d.senses.placeChanged();
    expect(requests[0]!.aborted).toBe(true);
    expect(d.pet.b.state.wx).toBeNull();
    answer(reading);
    await flush();
    expect(d.pet.b.state.wx).toBeNull();
    setPlace(null);
    d.run(2.2);
    expect(requests).toHaveLength(1);
    expect(d.pet.b.state.wx).toBeNull();
  });
});

describe('focus timer', () => {
  it('runs focus and breaks, with a long break after every fourth focus, and works meanwhile', { timeout: BUSY_MACHINE_MS }, () => {
    const d = newDesk({ quietOnly: true });
    const { b } = d.pet;
    d.senses.startFocus();
    expect(JSON.parse(d.store.getItem('nibbo.focus')!)).toMatchObject({ phase: 'focus', len: 25 * MIN, n: 0 });
    expect(focusMenuLabel(b.state.focus, 25, d.clock.now())).toBe('25 min left');
    d.run(2);
    expect(b.life.scene).toBe('work');
    expect(b.ctx.mode()).toBe('focus');
    const breaks: number[] = [];
    let phase = 'focus';
    d.run(4 * 30 * 60 + 60, () => {
      const f = b.state.focus!;
      if (f.phase !== phase && f.phase === 'break') breaks.push(f.len / MIN);
      phase = f.phase;
    });
    expect(breaks).toEqual([5, 5, 5, 15]);
    expect(d.said.filter((t) => t === FOCUS_BREAK_TEXT)).toHaveLength(3);
    expect(d.said.filter((t) => t === FOCUS_LONG_BREAK_TEXT)).toHaveLength(1);
    expect(d.said.filter((t) => t === FOCUS_BACK_TEXT)).toHaveLength(3);
    expect(b.mem.day().focus).toBe(4);
    expect(JSON.parse(d.store.getItem('nibbo.focus')!)).toMatchObject({ phase: 'break', n: 4, len: 15 * MIN });

    d.senses.stopFocus();
    expect(b.state.focus).toBeNull();
    expect(d.store.getItem('nibbo.focus')).toBe('null');
  });

  it('keeps quiet about a break the owner is not there for', () => {
    const d = newDesk({ quietOnly: true });
    d.senses.startFocus();
    d.run(1);
    d.pet.b.state.dnd = true;
    d.run(26 * 60);
    expect(d.pet.b.state.focus?.phase).toBe('break');
    expect(d.said).toEqual([]);
  });

  const NOW = Date.UTC(2024, 2, 4, 10);
  it.each([
    ['ended two hours ago', { phase: 'focus', until: NOW - 2 * 3600_000, len: 25 * MIN, n: 1 }],
    ['an unknown phase', { phase: 'nap', until: NOW + MIN, len: 25 * MIN, n: 1 }],
    ['an end far off and a negative length', { phase: 'focus', until: 1e20, len: -5e6, n: 0 }],
    ['an end further off than its length', { phase: 'focus', until: NOW + 26 * MIN, len: 25 * MIN, n: 0 }],
    ['no length', { phase: 'focus', until: NOW + MIN, len: 'x', n: 0 }],
    ['a focus longer than any setting gives', { phase: 'focus', until: NOW + MIN, len: 91 * MIN, n: 0 }],
    ['a break longer than the longest long break', { phase: 'break', until: NOW + MIN, len: 61 * MIN, n: 4 }],
    ['a break shorter than a minute', { phase: 'break', until: NOW + 1000, len: 30_000, n: 1 }],
  ])('drops a stored session with %s, and removes it from storage at start', (_case, stored) => {
    expect(restoreFocus(stored, NOW)).toBeNull();
    const store = new MemoryStorage({ 'nibbo.focus': JSON.stringify(stored) });
    expect(loadFocus(store, NOW)).toBeNull();
    expect(store.getItem('nibbo.focus')).toBeNull();
  });

  it('restores a stored session as a reload finds it', () => {
    const now = NOW;
    const kept = { phase: 'break', until: now + 14 * MIN, len: 15 * MIN, n: 4 };
    const store = new MemoryStorage({ 'nibbo.focus': JSON.stringify(kept) });
    expect(loadFocus(store, now)).toEqual(kept);
    expect(store.getItem('nibbo.focus')).toBe(JSON.stringify(kept));
    // A broken count only decides the long break: it starts again from 0.
    expect(restoreFocus({ phase: 'focus', until: now + MIN, len: 25 * MIN, n: -2 }, now)).toEqual({ phase: 'focus', until: now + MIN, len: 25 * MIN, n: 0 });

    // Ended 30 minutes ago: the first frame moves it on to its break.
    const d = newDesk();
    d.pet.b.state.focus = restoreFocus({ phase: 'focus', until: d.clock.now() - 30 * MIN, len: 25 * MIN, n: 3 }, d.clock.now());
    d.run(0.2);
    expect(d.pet.b.state.focus).toMatchObject({ phase: 'break', n: 4, len: 15 * MIN });
    expect(d.pet.b.ctx.mode()).toBe('');
  });

  it('shows the pill with the time left, and hides it when something else needs the space', () => {
    const now = 1_000_000;
    const f = { phase: 'focus' as const, until: now + 25 * MIN, len: 25 * MIN, n: 0 };
    const facts = { session: f, now, call: false, dnd: false, away: false, tucked: false, menuOpen: false, bubble: false, small: false, over: false, picture: null };
    expect(focusPillModel(facts)).toEqual({ text: '🍅 25:00', rest: false, done: '0.0%' });
    expect(focusPillModel({ ...facts, now: now + 10 * MIN + 500 })).toEqual({ text: '🍅 15:00', rest: false, done: '40.0%' });
    expect(focusPillModel({ ...facts, session: { ...f, phase: 'break', len: 5 * MIN, until: now + 61_000 } })).toMatchObject({ text: '☕ 1:01', rest: true });
    for (const hide of [{ call: true }, { dnd: true }, { bubble: true }, { menuOpen: true }, { picture: 'text' }, { small: true }]) {
      expect(focusPillModel({ ...facts, ...hide }), JSON.stringify(hide)).toBeNull();
    }
    expect(focusPillModel({ ...facts, small: true, over: true })).not.toBeNull();
  });
});

describe('do-not-disturb and quiet mode', () => {
  it('do-not-disturb stops the scene and starts the nest on the next frame; off ends the nest', () => {
    const d = newDesk();
    const { b } = d.pet;
    b.life.start('watch');
    b.state.walk = 120;
    d.senses.setDnd(true);
    expect(b.life.scene).toBe('');
    expect(d.store.getItem('nibbo.dnd')).toBe('true');
    d.run(0.2);
    expect(b.life.scene).toBe('nest');
    d.run(0.2);
    expect(b.state.dim).toBeCloseTo(0.22);
    d.run(120);
    expect(b.life.scene).toBe('nest');
    d.senses.setDnd(false, false);
    expect(b.life.scene).toBe('');
    expect(d.store.getItem('nibbo.dnd')).toBe('true');
    const writes = d.store.writes;
    d.senses.setDnd(false);
    expect(d.store.writes).toBe(writes);
  });

  it('quiet mode lasts quietMin minutes or until ended', () => {
    const d = newDesk();
    const { b } = d.pet;
    d.senses.toggleQuiet();
    expect(b.ctx.mode()).toBe('quiet');
    d.run(29 * 60);
    expect(b.ctx.mode()).toBe('quiet');
    d.run(61);
    expect(b.ctx.mode()).toBe('');
    d.senses.toggleQuiet();
    d.senses.toggleQuiet();
    expect(b.ctx.mode()).toBe('');
  });
});

describe('water and stretch breaks', () => {
  // An hour at the computer with the cursor moving every 4 s, except in the
  // given pauses ([start minute, seconds]).
  function hour(pauses: Array<[number, number]>) {
    const d = newDesk({
      quietOnly: true,
      cfg: (c) => {
        c.care.stretch = false;
        c.personality.sleepAfterMin = 60;
      },
    });
    const { b, P } = d.pet;
    const scenes: string[] = [];
    let t = 0;
    d.run(61 * 60, () => {
      t += DT;
      const paused = pauses.some(([m, s]) => t >= m * 60 && t < m * 60 + s);
      if (!paused && Math.round(t / DT) % 20 === 0) P.pointAt(P.x + 1500 + (Math.round(t / 4) % 2) * 40, 300);
      if (b.life.scene !== '' && scenes.at(-1) !== b.life.scene) scenes.push(b.life.scene);
    });
    return { d, scenes };
  }

  it('invites when the owner has been at it for 90 % of the interval, else only sips', { timeout: BUSY_MACHINE_MS }, () => {
    const busy = hour([[0, 270]]);
    expect(busy.scenes).toEqual(['water']);
    expect(busy.d.fired).toContain('water');
    // The same time at the computer, but a pause of more than 2.5 minutes late in the hour.
    const broken = hour([[0, 100], [12, 170]]);
    expect(broken.scenes).toEqual(['water']);
    expect(broken.d.fired).not.toContain('water');
  });
});
