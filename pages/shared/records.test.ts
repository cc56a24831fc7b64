import { describe, expect, it } from 'vitest';
import { MemoryStorage, randomJson, randomStoredJson, seededRandom } from '../../tests/support';
import {
  REMINDERS_KEY, STATE_KEY, TASKS_KEY, PERSONAL_TASKS_KEY, isNewer, loadPersonalTasks, loadReminders, loadSentReminders,
  loadState, loadTasks, markDone, nextDue, normaliseReminder, normaliseTask, openDeskTasks, reopenIfDue,
  savePersonalTasks, saveReminders, saveState, saveTasks, type Task,
} from './index';

const store = (entries: Record<string, unknown>) =>
  new MemoryStorage(Object.fromEntries(Object.entries(entries).map(([k, v]) => [k, JSON.stringify(v)])));
const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const task = (over: Partial<Task>): Task => normaliseTask({ id: 't1', t: 'x', ...over })!;

describe('pet state', () => {
  it('an empty or failing store gives the defaults', () => {
    const defaults = { born: 0, pats: 0, hello: '', late: '', intro: false, queue: [], noteAt: 0 };
    expect(loadState(new MemoryStorage())).toEqual(defaults);
    expect(loadState(new MemoryStorage({}, { failing: true }))).toEqual(defaults);
    expect(loadState(store({ [STATE_KEY]: [1, 2] }))).toEqual(defaults);
  });

  it('keeps good members, repairs damaged ones and keeps unknown ones', () => {
    const s = loadState(store({
      [STATE_KEY]: {
        born: 'soon', pats: '12', hello: 5, intro: 'yes', queue: [2, 'x', 0, -1, 1.5], noteAt: null,
        coins: 3, chirpsMuted: 1, mem: [], checkin: 'Mon Jan 01 2024', future: { a: 1 },
      },
    }));
    expect(s).toEqual({
      born: 0, pats: 12, hello: '', late: '', intro: false, queue: [2, 0], noteAt: 0,
      coins: 3, checkin: 'Mon Jan 01 2024', future: { a: 1 },
    });
  });

  it('reads a time stored as numeric text, so the days together survive', () => {
    expect(loadState(store({ [STATE_KEY]: { born: '1700000000000', noteAt: 1.5 } }))).toMatchObject({ born: 1_700_000_000_000, noteAt: 0 });
  });

  it('round-trips', () => {
    const m = new MemoryStorage();
    const s = { ...loadState(m), born: 1_700_000_000_000, mem: { spot: 'head' } };
    saveState(s, m);
    expect(loadState(m)).toEqual(s);
  });
});

describe('reminders', () => {
  const base = { id: 'r1', text: 'Call mum', at: 1_700_000_000_000 };
  it.each<[string, Record<string, unknown>, unknown]>([
    ['at as whole-number text', { at: '1700000000000' }, { at: 1_700_000_000_000 }],
    ['reask above range', { reask: 500 }, { reask: 240 }],
    ['tries as junk text', { tries: 'lots' }, { tries: 0 }],
    ['tries as numeric text', { tries: '3.6' }, { tries: 4 }],
    ['unknown repeat', { every: 'month' }, { every: '' }],
    ['empty text', { text: '   ' }, { text: '\u2026' }],
    ['id cleaned', { id: 'a b!c-_9' }, { id: 'abc-_9' }],
    ['from someone else', { from: 'stranger' }, { from: '' }],
    ['done as text', { done: 'true' }, { done: false }],
    ['ch as text', { ch: '5' }, { ch: 0 }],
  ])('%s', (_name, over, want) => {
    expect(normaliseReminder({ ...base, ...over })).toMatchObject(want as object);
  });

  it.each<[string, Record<string, unknown>]>([
    ['fractional at', { at: 1.5 }],
    ['before 1900', { at: Date.UTC(1899, 11, 31, 23, 59) }],
    ['after 9999', { at: Date.UTC(10000, 0, 1) }],
    ['at as a boolean', { at: true }],
    ['at missing', { at: undefined }],
    ['punctuation id', { id: '!!!' }],
    ['unsafe integer', { at: 2 ** 60 }],
  ])('drops a reminder with %s', (_name, over) => {
    expect(normaliseReminder({ ...base, ...over })).toBeNull();
  });

  it('accepts the ends of the time range', () => {
    expect(normaliseReminder({ ...base, at: Date.UTC(1900, 0, 1) })).not.toBeNull();
    expect(normaliseReminder({ ...base, at: Date.UTC(9999, 11, 31, 23, 59, 59, 999) })).not.toBeNull();
  });

  it('reads at most the first 60 valid ones, and 30 sent ones', () => {
    const list = Array.from({ length: 70 }, (_, i) => ({ id: i === 3 ? '' : `r${i}`, text: 't', at: 1000 }));
    const got = loadReminders(store({ [REMINDERS_KEY]: list }));
    expect(got).toHaveLength(60);
    expect(got[3]!.id).toBe('r4');
    expect(got.at(-1)!.id).toBe('r60');
    expect(loadSentReminders(store({ 'nibbo.remOut': list }))).toHaveLength(30);
    expect(loadReminders(store({ [REMINDERS_KEY]: { not: 'a list' } }))).toEqual([]);
  });

  it('saves the first 60', () => {
    const m = new MemoryStorage();
    saveReminders(Array.from({ length: 65 }, (_, i) => normaliseReminder({ id: `r${i}`, at: 1 })!), m);
    expect(loadReminders(m)).toHaveLength(60);
  });
});

describe('nextDue', () => {
  const now = local(2024, 5, 15, 7); // a Wednesday
  it.each<[string, number, string, number, number | null]>([
    ['daily, due yesterday, before its time', local(2024, 5, 14, 8), 'day', now, local(2024, 5, 15, 8)],
    ['daily, due yesterday, after its time', local(2024, 5, 14, 8), 'day', local(2024, 5, 15, 9), local(2024, 5, 16, 8)],
    ['daily, due tomorrow', local(2024, 5, 16, 8), 'day', now, local(2024, 5, 17, 8)],
    ['weekday from Friday', local(2024, 5, 17, 18), 'weekday', local(2024, 5, 17, 19), local(2024, 5, 20, 18)],
    ['weekday from a Saturday', local(2024, 5, 18, 9), 'weekday', local(2024, 5, 18, 10), local(2024, 5, 20, 9)],
    ['weekly', local(2024, 5, 1, 12), 'week', now, local(2024, 5, 15, 12)],
    ['weekly, due today later', local(2024, 5, 8, 6), 'week', now, local(2024, 5, 22, 6)],
    ['weekly, long ago', local(2001, 3, 7, 12), 'week', now, local(2024, 5, 15, 12)],
    ['weekday, long ago', local(1950, 1, 6, 8, 30), 'weekday', local(2024, 5, 17, 9), local(2024, 5, 20, 8, 30)],
    ['daily, long ago', local(1900, 6, 1, 6), 'day', now, local(2024, 5, 16, 6)],
    ['once', local(2024, 5, 14, 8), '', now, null],
  ])('%s', (_name, at, every, when, want) => {
    expect(nextDue({ at, every: every as '' }, when)).toBe(want);
  });
});

describe('tasks', () => {
  it('normalises fields', () => {
    expect(normaliseTask({ id: 'a', t: ' ', assignee: 'c', author: 'both', repeat: 'month', resetAt: -5, del: 1, by: 'partner' }))
      .toEqual({ id: 'a', t: '\u2026', done: false, ch: 0, by: 'partner', del: false, assignee: 'both', author: '', repeat: '', resetAt: 0 });
    expect(normaliseTask({ id: '***' })).toBeNull();
    expect(normaliseTask('task')).toBeNull();
  });

  it.each<[string, string, number, number]>([
    ['week on a Wednesday', 'week', local(2024, 5, 15, 14), local(2024, 5, 20)],
    ['week on a Monday', 'week', local(2024, 5, 20, 9), local(2024, 5, 27)],
    ['week on a Sunday', 'week', local(2024, 5, 19, 22), local(2024, 5, 20)],
    ['weekday on a Friday', 'weekday', local(2024, 5, 17, 9), local(2024, 5, 20)],
    ['weekday on a Saturday', 'weekday', local(2024, 5, 18, 9), local(2024, 5, 20)],
    ['day at 23:59', 'day', local(2024, 5, 15, 23, 59), local(2024, 5, 16)],
    ['day at new year', 'day', local(2024, 12, 31, 12), local(2025, 1, 1)],
  ])('markDone of a task repeating every %s', (_name, repeat, now, resetAt) => {
    const done = markDone(task({ repeat: repeat as Task['repeat'], ch: 5 }), true, now);
    expect(done).toMatchObject({ done: true, resetAt, ch: now });
  });

  it('markDone stamps past a clock that went back, and undoing clears the reset', () => {
    const t = markDone(task({ repeat: 'day', ch: 5000 }), true, 100);
    expect(t.ch).toBe(5001);
    const open = markDone(t, false, 200);
    expect(open).toMatchObject({ done: false, resetAt: 0, ch: 5002 });
    expect(markDone(task({}), true, 300)).toMatchObject({ done: true, resetAt: 0 });
  });

  it('a done repeating task opens again once its reset time has passed', () => {
    const t = markDone(task({ repeat: 'day' }), true, local(2024, 5, 15, 10));
    expect(reopenIfDue(t, local(2024, 5, 15, 23)).done).toBe(true);
    expect(reopenIfDue(t, local(2024, 5, 16, 0)).done).toBe(false);
    const m = store({ [TASKS_KEY]: [t] });
    expect(loadTasks(m, local(2024, 5, 16, 1))[0]!.done).toBe(false);
    expect(loadTasks(m, local(2024, 5, 15, 11))[0]!.done).toBe(true);
  });

  it('isNewer', () => {
    expect(isNewer({ ch: 2, author: 'b' }, { ch: 2, author: 'a' })).toBe(true);
    expect(isNewer({ ch: 2, author: 'a' }, { ch: 2, author: 'b' })).toBe(false);
    expect(isNewer({ ch: 2, author: 'a' }, { ch: 2, author: '' })).toBe(true);
    expect(isNewer({ ch: 2, author: 'a' }, { ch: 2, author: 'a' })).toBe(false);
    expect(isNewer({ ch: 1, author: 'b' }, { ch: 2, author: 'a' })).toBe(false);
    expect(isNewer({ ch: 1, author: '' }, undefined)).toBe(true);
  });

  it('saves live shared tasks first, then tombstones newest first, and cuts tombstones first', () => {
    const m = new MemoryStorage();
    const list = [task({ id: 'd1', del: true, ch: 1 }), task({ id: 'l1' }), task({ id: 'd2', del: true, ch: 9 }), task({ id: 'l2' })];
    saveTasks(list, m);
    expect(loadTasks(m).map((t) => t.id)).toEqual(['l1', 'l2', 'd2', 'd1']);

    const many = Array.from({ length: 130 }, (_, i) => task({ id: `x${i}`, del: i < 20, ch: i }));
    saveTasks(many, m);
    const kept = loadTasks(m);
    expect(kept).toHaveLength(120);
    expect(kept.filter((t) => t.del)).toHaveLength(10);
    expect(kept.filter((t) => t.del).map((t) => t.ch)).toEqual([19, 18, 17, 16, 15, 14, 13, 12, 11, 10]);
  });

  it('drops deleted personal tasks and offers the right open ones on the desk', () => {
    const m = new MemoryStorage();
    savePersonalTasks([task({ id: 'p1' }), task({ id: 'p2', del: true }), task({ id: 'p3', done: true })], m);
    expect(loadPersonalTasks(m).map((t) => t.id)).toEqual(['p1', 'p3']);
    saveTasks([
      task({ id: 's1' }), task({ id: 's2', assignee: 'a' }), task({ id: 's3', assignee: 'b' }),
      task({ id: 's4', done: true }), task({ id: 's5', del: true }),
    ], m);
    const desk = openDeskTasks('a', m);
    expect(desk.map((t) => [t.id, t.personal ?? false])).toEqual([['p1', true], ['s1', false], ['s2', false]]);
  });

  it('an empty or broken store gives no tasks', () => {
    expect(loadTasks(new MemoryStorage())).toEqual([]);
    expect(loadTasks(new MemoryStorage({}, { failing: true }))).toEqual([]);
    expect(loadPersonalTasks(store({ [PERSONAL_TASKS_KEY]: 'x' }))).toEqual([]);
  });
});

describe('with storage that fails or is full', () => {
  it('every record helper keeps working on defaults', async () => {
    const all = await import('./index');
    for (const s of [new MemoryStorage({}, { failing: true }), Object.assign(new MemoryStorage(), { quota: 0 }), null]) {
      expect(() => {
        all.saveConfig(all.defaultConfig(), s);
        all.saveState(all.loadState(s), s);
        all.saveReminders([normaliseReminder({ id: 'a', at: 1 })!], s);
        all.saveSentReminders([], s);
        all.saveTasks([task({})], s);
        all.savePersonalTasks([task({})], s);
      }).not.toThrow();
      expect(all.loadConfig(s)).toEqual(all.defaultConfig());
      expect(all.rawConfigText(s)).toBe('');
      expect(loadReminders(s)).toEqual([]);
      expect(loadSentReminders(s)).toEqual([]);
      expect(loadTasks(s)).toEqual([]);
      expect(openDeskTasks('a', s)).toEqual([]);
    }
  });
});

describe('record normalisers on arbitrary input', () => {
  const keys = ['id', 'text', 't', 'at', 'from', 'every', 'reask', 'tries', 'ch', 'asked', 'done', 'by', 'del', 'assignee', 'author', 'repeat', 'resetAt',
    'born', 'pats', 'hello', 'queue', 'noteAt', 'mem', 'coins', 'intro'];

  it('drops reminders and tasks whose id is not text, so two of them never share one', () => {
    for (const id of [{}, { a: 1 }, ['x'], true]) {
      expect(normaliseReminder({ id, at: 1, text: 'a' })).toBeNull();
      expect(normaliseTask({ id, t: 'a' })).toBeNull();
    }
    expect(normaliseTask({ id: 42, t: 'a' })?.id).toBe('42');
  });

  it('reminders and tasks come out valid or not at all, and a second pass changes nothing', () => {
    const r = seededRandom(11);
    let kept = 0;
    for (let i = 0; i < 600; i++) {
      const input = randomStoredJson(r, keys);
      const withId = typeof input === 'object' && input && !Array.isArray(input) ? { id: 'x1', at: 1, ...input } : input;
      for (const normalise of [normaliseReminder, normaliseTask] as ((v: unknown) => object | null)[]) {
        const once = normalise(withId);
        if (!once) continue;
        kept++;
        expect(normalise(JSON.parse(JSON.stringify(once)))).toEqual(once);
        expect(JSON.stringify(once)).not.toMatch(/null|NaN|\[object/);
      }
    }
    expect(kept).toBeGreaterThan(100);
  });

  it('state keeps the right types whatever is stored', () => {
    const r = seededRandom(5);
    for (let i = 0; i < 300; i++) {
      const s = loadState(store({ [STATE_KEY]: randomJson(r, keys) }));
      expect(Number.isFinite(s.born) && Number.isFinite(s.pats) && Number.isFinite(s.noteAt)).toBe(true);
      expect([typeof s.hello, typeof s.late, typeof s.intro]).toEqual(['string', 'string', 'boolean']);
      expect(s.queue.every((q) => Number.isSafeInteger(q) && q >= 0)).toBe(true);
      const m = new MemoryStorage();
      saveState(s, m);
      expect(loadState(m)).toEqual(s);
    }
  });
});
