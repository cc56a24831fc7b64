import { describe, expect, it } from 'vitest';
import { FakeClock } from '../../../tests/support';
import { createMemory, flushMemoryOnHide, normaliseMemory } from './memory';

const DAY = 86_400_000;

function mem(stored: unknown = undefined, start = new Date(2024, 2, 4, 10).getTime()) {
  const clock = new FakeClock(start);
  const st: { mem?: unknown; saved?: number } = { mem: stored };
  const saves: string[] = [];
  const pending: Array<{ at: number; fn: () => void; live: boolean }> = [];
  const m = createMemory(st, {
    now: () => clock.now(),
    save: () => void saves.push(JSON.stringify(st.mem)),
    schedule: (fn, ms) => {
      const e = { at: clock.now() + ms, fn, live: true };
      pending.push(e);
      return () => void (e.live = false);
    },
  });
  const runDue = () => {
    for (const e of pending) if (e.live && e.at <= clock.now()) (e.live = false), e.fn();
  };
  return { m, clock, saves, st, runDue };
}

describe('the pet memory', () => {
  it('saves at most once per 10 s, and a trailing save carries the last change', () => {
    const { m, clock, saves, runDue } = mem();
    m.bump('pats');
    expect(saves).toHaveLength(1);
    clock.advance(1000);
    m.bump('pats');
    m.setHome(333.4);
    expect(saves).toHaveLength(1);
    clock.advance(9500);
    runDue();
    expect(saves).toHaveLength(2);
    expect(JSON.parse(saves[1]!)).toMatchObject({ day: { pats: 2 }, home: 333 });
    // Nothing pending: no further save.
    clock.advance(20_000);
    runDue();
    m.flush();
    expect(saves).toHaveLength(2);
  });

  it('flushes pending changes when the page hides (closing or reloading)', () => {
    const listeners: Record<string, () => void> = {};
    const page = { addEventListener: (t: string, f: () => void) => void (listeners[t] = f), removeEventListener: (t: string) => void delete listeners[t] };
    const clock = new FakeClock(new Date(2024, 2, 4, 10).getTime());
    const saves: string[] = [];
    const st: { mem?: unknown } = {};
    const m = createMemory(st, { now: () => clock.now(), save: () => void saves.push(JSON.stringify(st.mem)), schedule: () => () => {}, page });
    m.bump('pokes');
    clock.advance(100);
    m.bump('pokes');
    expect(JSON.parse(saves.at(-1)!).day.pokes).toBe(1);
    listeners.pagehide!();
    expect(JSON.parse(saves.at(-1)!).day.pokes).toBe(2);

    const undo = flushMemoryOnHide(page, m);
    undo();
    expect(listeners).toEqual({});
  });

  it('saves a rare event at once', () => {
    const { m, clock, saves } = mem();
    m.bump('pats');
    clock.advance(10);
    m.happened('star');
    expect(saves).toHaveLength(2);
    expect(m.rare('star', 20)).toBe(false);
    clock.advance(21 * DAY);
    expect(m.rare('star', 20)).toBe(true);
    expect(m.rare('coin', 20)).toBe(true);
  });

  it('rolls the day over, keeping the last day that counted as yesterday', () => {
    const { m, clock } = mem();
    m.bump('explore', 3);
    clock.advance(DAY);
    expect(m.yesterday().explore).toBe(3);
    expect(m.day()).toEqual({});
    clock.advance(DAY);
    // An empty day in between does not wipe yesterday.
    expect(m.yesterday().explore).toBe(3);
  });

  it('keeps exactly 30 pat buckets, dropping the least stroked', () => {
    const { m } = mem();
    for (let i = 0; i < 30; i++) for (let k = 0; k <= i % 5; k++) m.pat(i * 120);
    m.pat(120 * 0); // bucket 0 now has 2
    expect(Object.keys(m.rec.spots)).toHaveLength(30);
    m.pat(120 * 40);
    expect(Object.keys(m.rec.spots)).toHaveLength(30);
    expect(m.rec.spots['40']).toBe(1);
    // Bucket 5 had one stroke: the least counted one is gone.
    expect(m.rec.spots['5']).toBeUndefined();
    for (let k = 0; k < 8; k++) m.pat(29 * 120);
    expect(m.favourite()).toBe(29 * 120);
  });

  it('avoids a hard landing spot for 24 hours', () => {
    const { m, clock } = mem();
    m.landedHard(700);
    expect(m.avoid()).toEqual([{ x: 700, r: 70 }]);
    clock.advance(DAY + 1);
    expect(m.wary()).toBeNull();
  });

  it('picks a favourite gift received at least twice, last more than 3 days ago', () => {
    const { m, clock } = mem();
    m.gift('cake');
    m.gift('cake');
    m.gift('tea');
    m.gift('tea');
    m.gift('tea');
    expect(m.giftToday()).toBe('cake');
    expect(m.favouriteGift()).toBeNull();
    clock.advance(4 * DAY);
    expect(m.favouriteGift()).toBe('tea');
  });

  it('counts gifts whose ids are the names of object members as any other, through a save and a reload', () => {
    const { m, clock } = mem();
    for (const id of ['__proto__', '__proto__', 'constructor', 'constructor', 'toString']) m.gift(id);
    m.gift({} as unknown as string);
    expect(m.rec.gifts['__proto__']!.n).toBe(2);
    expect(m.rec.gifts['constructor']!.n).toBe(2);
    expect(Object.keys(m.rec.gifts)).toEqual(['__proto__', 'constructor', 'toString']);
    const again = normaliseMemory(JSON.parse(JSON.stringify(m.rec)));
    expect(Object.keys(again.gifts)).toEqual(['__proto__', 'constructor', 'toString']);
    clock.advance(4 * DAY);
    expect(['__proto__', 'constructor']).toContain(createMemory({ mem: again }, { now: () => clock.now(), save: () => {} }).favouriteGift());
  });

  it('treats stored parts of the wrong type as absent', () => {
    const r = normaliseMemory({ date: 5, day: { pats: 'x', pokes: 2 }, spots: { a: 3, '2': 4 }, wary: 'no', home: 'left', gifts: { g: { n: 1 } }, rare: { star: 'x' } });
    expect(r).toEqual({ date: '', day: { pokes: 2 }, yday: {}, spots: { '2': 4 }, wary: null, home: null, gifts: {}, rare: {} });
    expect(normaliseMemory(null).spots).toEqual({});
  });
});
