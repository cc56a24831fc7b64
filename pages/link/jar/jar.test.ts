import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support/memoryStorage';
import { createJar, dayIndex, normaliseJar, type MemoryJar } from '.';

// Local noon on a given date, so day boundaries never depend on the zone the tests run in.
const noon = (y: number, m: number, d: number): number => new Date(y, m - 1, d, 12).getTime();
const DAY = 86_400_000;

interface Fixture {
  store: MemoryStorage;
  jar: MemoryJar;
  clock: { t: number };
  stored(): Record<string, unknown>;
}

function jarAt(t: number, record: unknown = { since: t }): Fixture {
  const store = new MemoryStorage(record === null ? {} : { 'nibbo.jar': JSON.stringify(record) });
  const clock = { t };
  const jar = createJar({ store, now: () => clock.t, locks: null, seed: false });
  return { store, jar, clock, stored: () => JSON.parse(store.getItem('nibbo.jar') ?? 'null') };
}

describe('counting moments', () => {
  it('counts each id once, and the 401st distinct id pushes out the oldest', async () => {
    const f = jarAt(noon(2026, 3, 2));
    expect(await f.jar.jarCount('hug', { id: 'id-0' })).toBe(true);
    expect(await f.jar.jarCount('hug', { id: 'id-0' })).toBe(false);
    for (let i = 1; i <= 400; i++) await f.jar.jarCount('kiss', { id: `id-${i}` });
    const ids = f.stored().interactions as string[];
    expect(ids).toHaveLength(400);
    expect([ids[0], ids.at(-1)]).toEqual(['id-1', 'id-400']);
    // The oldest id fell out, so it counts again; one still kept does not.
    expect(await f.jar.jarCount('hug', { id: 'id-0' })).toBe(true);
    expect(await f.jar.jarCount('kiss', { id: 'id-400' })).toBe(false);
    expect(f.jar.jarCounts('all')).toEqual({ hug: 2, kiss: 400 });
  });

  it('keeps a year of days: an old moment raises the total only, older days go on the next count', async () => {
    const now = noon(2026, 3, 2);
    const today = dayIndex(now);
    const f = jarAt(now, { since: now - 500 * DAY, totals: { pat: 3 }, byDay: { [today - 366]: { pat: 2 }, [today - 365]: { pat: 1 } } });
    expect(await f.jar.jarCount('pat', { at: now - 400 * DAY })).toBe(true);
    const rec = f.stored() as { totals: Record<string, number>; byDay: Record<string, unknown> };
    expect(rec.totals).toEqual({ pat: 4 });
    expect(Object.keys(rec.byDay)).toEqual([String(today - 365)]);
    // A moment dated in the future counts today.
    await f.jar.jarCount('water', { at: now + 3 * DAY });
    expect(f.jar.jarCounts('today')).toEqual({ water: 1 });
  });

  it('counts nothing while no jar exists, nor kinds it does not know, nor the jar’s age', async () => {
    const f = jarAt(noon(2026, 3, 2), null);
    expect(await f.jar.jarCount('hug')).toBe(false);
    expect(f.store.getItem('nibbo.jar')).toBeNull();
    const g = jarAt(noon(2026, 3, 2));
    expect([await g.jar.jarCount('dance'), await g.jar.jarCount('days'), await g.jar.jarCount('__proto__')]).toEqual([false, false, false]);
    expect(g.jar.jarCounts('all')).toEqual({});
  });

  it('splits mixed kinds by source and remembers the earliest first time', async () => {
    const now = noon(2026, 3, 4);
    const f = jarAt(now, { since: noon(2026, 1, 1), totals: { pat: 5 } });
    await f.jar.jarCount('pat', { source: 'together' });
    await f.jar.jarCount('pat', { source: 'personal' });
    await f.jar.jarCount('kiss', { first: 'kissSent', at: now - 1000 });
    await f.jar.jarCount('kiss', { first: 'kissSent', at: now - 5000 });
    await f.jar.jarCount('kiss', { first: 'kissSent' });
    await f.jar.jarCount('focus');
    const all = f.jar.summary('all');
    expect(all.sections).toEqual({ together: { kiss: 3, pat: 1 }, personal: { pat: 1, focus: 1 }, earlier: { pat: 5 } });
    expect(all.total).toBe(11);
    expect(all.firsts).toEqual([{ key: 'kissSent', label: 'First kiss sent', at: now - 5000 }]);
  });

  it('sums a week from Monday to Sunday and a month from its first', async () => {
    const sunday = noon(2026, 3, 8);
    const f = jarAt(sunday, { since: noon(2026, 1, 1) });
    for (const d of [28, 1, 2, 8]) {
      const day = d === 28 ? noon(2026, 2, 28) : noon(2026, 3, d);
      await f.jar.jarCount('hug', { at: day });
    }
    expect([f.jar.summary('today').total, f.jar.summary('week').total, f.jar.summary('month').total, f.jar.summary('all').total]).toEqual([1, 2, 3, 4]);
  });

  it('after a new jar starts, ignores moments from before it and forgets the ids', async () => {
    const now = noon(2026, 3, 2);
    const f = jarAt(now, { since: noon(2025, 1, 1), totals: { hug: 9 }, firsts: { visit: 1 }, interactions: ['a'] });
    await f.jar.startOver();
    expect(f.stored()).toMatchObject({ since: now, totals: {}, firsts: {}, reset: true, dayMilestone: 1, interactions: [] });
    expect(await f.jar.jarCount('hug', { at: now - 1 })).toBe(false);
    expect(await f.jar.jarCount('hug', { id: 'a' })).toBe(true);
  });
});

describe('milestones', () => {
  it('the 10th kiss waits to be celebrated, and one celebration a day at most', async () => {
    const now = noon(2026, 3, 2);
    const f = jarAt(now, { since: now, totals: { kiss: 9, hug: 99 } });
    expect(f.jar.celebrationDue()).toBe(false);
    await f.jar.jarCount('kiss');
    expect(f.jar.celebrationDue()).toBe(true);
    // The 100th hug finds the kiss still pending: it is not queued behind it.
    await f.jar.jarCount('hug');
    expect(f.jar.takeMilestone()).toEqual({ kind: 'kiss', n: 10 });
    expect([f.jar.celebrationDue(), f.jar.takeMilestone()]).toEqual([false, null]);
    await f.jar.settled();
    // Reaching a milestone on a day already celebrated leaves nothing pending.
    for (let i = 0; i < 90; i++) await f.jar.jarCount('kiss');
    expect(f.stored()).toMatchObject({ pending: null, celebrated: dayIndex(now) });
    f.clock.t = now + DAY;
    expect(f.jar.takeMilestone()).toBeNull();
  });

  it('celebrates the highest day milestone reached, once', async () => {
    const now = noon(2026, 5, 1);
    const f = jarAt(now, { since: now - 150 * DAY, dayMilestone: 5 });
    expect(f.jar.takeMilestone()).toEqual({ kind: 'days', n: 100 });
    await f.jar.settled();
    expect(f.stored()).toMatchObject({ dayMilestone: 100 });
    f.clock.t = now + DAY;
    expect(f.jar.takeMilestone()).toBeNull();
  });

  it('a new jar made from the pet’s state does not celebrate the days already past', async () => {
    const now = noon(2026, 5, 1);
    const store = new MemoryStorage({
      'nibbo.state': JSON.stringify({ born: now - 20 * DAY, pats: 40, mem: { date: new Date(now).toDateString(), day: { pats: 3, water: 2, pokes: 9 } } }),
    });
    const jar = createJar({ store, now: () => now, locks: null });
    await jar.settled();
    expect(jar.jarCounts('today')).toEqual({ pat: 3, water: 2 });
    expect(jar.jarCounts('all')).toEqual({ pat: 40, water: 2 });
    expect(jar.summary('all').sections.personal).toEqual({ pat: 40, water: 2 });
    expect(jar.takeMilestone()).toBeNull();
    // A second window finds the jar made and leaves it.
    await createJar({ store, now: () => now + 1000, locks: null }).settled();
    expect(JSON.parse(store.getItem('nibbo.jar')!).since).toBe(now - 20 * DAY);
  });
});

describe('a stored jar of the wrong shape', () => {
  const now = noon(2026, 3, 2);
  // What was stored, and what the jar reads back from it.
  const cases: [string, unknown, unknown][] = [
    ['not an object', [1, 2], null],
    ['text', 'jar', null],
    ['a broken start', { since: 'soon' }, { since: now }],
    ['counts of unknown kinds, negative or fractional', { since: 1, totals: { hug: 2.7, dance: 3, kiss: -1, pat: '4', days: 2 } }, { totals: { hug: 2 } }],
    ['days that are not day indexes', { since: 1, byDay: { x: { hug: 1 }, 20000: { hug: 1 }, 20001: 'none' } }, { byDay: { 20000: { hug: 1 } } }],
    ['unknown first times', { since: 1, firsts: { kissSent: 5, secret: 6, visit: 'then' } }, { firsts: { kissSent: 5 } }],
    ['a milestone of 50', { since: 1, pending: { kind: 'kiss', n: 50 } }, { pending: null }],
    ['sources that are not counts', { since: 1, sources: { since: 1, together: 'x', personal: { totals: { kiss: 3, pat: 2 } } } }, { sources: { since: 1, together: { totals: {}, byDay: {} }, personal: { totals: { pat: 2 }, byDay: {} } } }],
    ['ids that are not texts, and repeated ids', { since: 1, interactions: ['a', 3, null, 'a', 'b'] }, { interactions: ['a', 'b'] }],
    ['interactions that are not a list', { since: 1, interactions: 'a' }, { interactions: [] }],
    ['a celebration day that is not a day', { since: 1, celebrated: 'today', reset: 'yes' }, { celebrated: null }],
  ];
  it.each(cases)('%s is repaired', (_name, stored, expected) => {
    const rec = normaliseJar(stored, now);
    if (expected === null) expect(rec).toBeNull();
    else expect(rec).toMatchObject(expected as object);
    if (rec) expect(rec.reset).toBeUndefined();
  });

  it('keeps counting over a damaged record without throwing', async () => {
    const f = jarAt(now, { since: now, totals: 'lots', byDay: [], interactions: { a: 1 }, pending: 'kiss' });
    expect(await f.jar.jarCount('hug', { id: 'x' })).toBe(true);
    expect(f.stored()).toMatchObject({ totals: { hug: 1 }, interactions: ['x'], pending: null });
  });

  it('a storage that throws counts nothing and still settles', async () => {
    const store = new MemoryStorage({}, { failing: true });
    const jar = createJar({ store, now: () => now, locks: null });
    expect(await jar.jarCount('hug')).toBe(false);
    await jar.settled();
    expect(jar.jarCounts('all')).toBeNull();
  });
});

describe('taking turns with another window', () => {
  /** The mark another window left, noted as the jar notes it. */
  const markAt = (latest: string | null | undefined) => {
    const mark = { latest, notes: [] as (string | null)[] };
    return {
      mark,
      env: { latest: async () => mark.latest, note: async (s: string | null) => void (mark.notes.push(s), (mark.latest = s)) },
    };
  };
  const t = noon(2026, 3, 2);
  const stamped = (stamp: string | undefined, pats: number) => JSON.stringify({ since: t, totals: { pat: pats }, stamp });

  it('waits until the other window’s record arrives and counts on top of it', async () => {
    // This window still sees the record before the other window's pat; it arrives on the third look.
    const store = new MemoryStorage({ 'nibbo.jar': stamped('before', 1) });
    let looks = 0;
    const getItem = store.getItem.bind(store);
    store.getItem = (key) => {
      if (key === 'nibbo.jar' && ++looks === 3) store.setItem(key, stamped('theirs', 2));
      return getItem(key);
    };
    const { mark, env } = markAt('theirs');
    const jar = createJar({ store, now: () => t, locks: null, seed: false, mark: env });
    expect(await jar.jarCount('pat')).toBe(true);
    const rec = JSON.parse(store.getItem('nibbo.jar')!);
    expect(rec.totals).toEqual({ pat: 3 });
    expect(mark.notes).toEqual([rec.stamp]);
    expect(rec.stamp).not.toBe('theirs');
  });

  it.each([
    ['a restore wrote a record without a stamp', stamped(undefined, 5), 'pat', true, 6],
    ['the record was removed', null, 'pat', false, null],
    ['a kind that is not counted, over a restored record', stamped('restored', 5), 'nope', false, 5],
  ])('when the noted record never arrives (%s), takes what is stored and waits for it no more', async (_, stored, kind, counted, pats) => {
    const store = new MemoryStorage(stored === null ? {} : { 'nibbo.jar': stored });
    const { mark, env } = markAt('lost');
    const jar = createJar({ store, now: () => t, locks: null, seed: false, mark: env, catchUpMs: 20 });
    expect(await jar.jarCount(kind)).toBe(counted);
    const rec = JSON.parse(store.getItem('nibbo.jar') ?? 'null');
    expect(rec?.totals.pat ?? null).toBe(pats);
    // The mark now names what is stored, so the next holder goes ahead at once.
    expect(mark.latest).toBe(rec?.stamp ?? null);
  });

  it('goes ahead at once with nothing noted, and leaves the mark alone when the write is refused', async () => {
    const store = new MemoryStorage({ 'nibbo.jar': stamped('old', 1) });
    const { mark, env } = markAt(undefined);
    const jar = createJar({ store, now: () => t, locks: null, seed: false, mark: env, catchUpMs: 60_000 });
    expect(await jar.jarCount('pat')).toBe(true);
    expect(mark.notes).toHaveLength(1);
    store.fill();
    expect(await jar.jarCount('hug')).toBe(false);
    expect(mark.notes).toHaveLength(1);
    expect(jar.jarCounts('all')).toEqual({ pat: 2 });
  });
});
