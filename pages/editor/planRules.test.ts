import { describe, expect, it } from 'vitest';
import { loadReminders, loadTasks, normaliseReminder, saveReminders, saveTasks, TASK_LIST_FULL, type Task } from '../shared';
import { MemoryStorage } from '../../tests/support';
import { pairedPartner, type RecordingPartner } from '../link/testing/pairedPartner';
import {
  addTask,
  buildReminder,
  changeTask,
  finishReminder,
  NOT_SAVED,
  saveReminder,
  SHARED_NEEDS_CONNECTION,
  snoozed,
  stillSame,
  TASK_GONE,
  TASK_NOT_QUEUED,
  type PlanContext,
} from './planRules';

const NOW = new Date(2026, 4, 6, 10, 0).getTime();

function link(queues = true, usable = true): RecordingPartner {
  return pairedPartner({ queues, paired: usable });
}

function ctx(l = link(), store = new MemoryStorage()): PlanContext & { store: MemoryStorage } {
  return { store, now: NOW, partner: l };
}

const task = (id: string, over: Partial<Task> = {}): Task => ({ id, t: id, done: false, ch: 1, by: '', del: false, assignee: 'both', author: '', repeat: '', resetAt: 0, ...over });

describe('task changes', () => {
  it('refuses the 41st live shared task; deleted ones do not count', () => {
    const c = ctx();
    saveTasks([...Array.from({ length: 39 }, (_, i) => task(`t${i}`)), task('gone', { del: true })], c.store);
    expect(addTask('shared', c, 'fortieth', '')).toMatchObject({ ok: true });
    expect(addTask('shared', c, 'forty-first', '')).toEqual({ ok: false, message: TASK_LIST_FULL });
    expect(loadTasks(c.store).filter((t) => !t.del)).toHaveLength(40);
  });

  it('stores a shared change before queueing it, and takes it back when it cannot be queued', () => {
    const ok = ctx();
    saveTasks([task('x')], ok.store);
    const r = changeTask('shared', ok, 'x', (old) => ({ ...old!, t: 'renamed' }));
    expect(r).toMatchObject({ ok: true, task: { t: 'renamed', author: 'a', ch: NOW } });
    expect((ok.partner as RecordingPartner).sent).toEqual([expect.objectContaining({ k: 'task', id: 'x', t: 'renamed' })]);

    const failing = ctx(link(false));
    saveTasks([task('x')], failing.store);
    const before = failing.store.snapshot()['nibbo.tasks'];
    expect(changeTask('shared', failing, 'x', (old) => ({ ...old!, t: 'renamed' }))).toEqual({ ok: false, message: TASK_NOT_QUEUED });
    expect(failing.store.snapshot()['nibbo.tasks']).toBe(before);
  });

  it.each([
    ['without delivery', ctx(link(true, false)), 'shared', 'x', SHARED_NEEDS_CONNECTION],
    ['of a removed task', ctx(), 'personal', 'missing', TASK_GONE],
  ] as const)('refuses a change %s', (_what, c, list, id, message) => {
    expect(changeTask(list, c, id, (old) => old)).toEqual({ ok: false, message });
  });

  it('says so when the list cannot be stored', () => {
    const c = ctx(link(), new MemoryStorage({}, { quota: 10 }));
    expect(addTask('personal', c, 'too big to keep', '')).toEqual({ ok: false, message: NOT_SAVED });
  });
});

describe('reminders', () => {
  const rem = (over = {}) => normaliseReminder({ id: 'r1', text: 'Stretch', at: NOW + 3600000, ch: 5, ...over })!;

  it('notices a reminder the desk changed meanwhile', () => {
    const c = ctx();
    const shown = rem();
    saveReminders([shown], c.store);
    expect(stillSame(shown, 'own', c)).toBe(true);
    saveReminders([snoozed(shown, 10, NOW)], c.store);
    expect(stillSame(shown, 'own', c)).toBe(false);
  });

  it('snoozes from the later of its time and now, with a newer stamp', () => {
    const r = snoozed(rem({ at: NOW - 5000, asked: 2 }), 10, NOW);
    expect(r).toMatchObject({ at: NOW + 600000, asked: 0, done: false, ch: NOW });
  });

  it('saves, edits and finishes an own reminder; a repeating one moves on', () => {
    const c = ctx();
    const r = buildReminder({ text: 'Water', at: NOW + 60000, every: 'day', reask: 10, tries: 1 }, c, null)!;
    expect(saveReminder('own', c, r)).toMatchObject({ ok: true, message: expect.stringMatching(/^Saved for Today · /) });
    expect(finishReminder(c, r)).toEqual({ ok: true });
    expect(loadReminders(c.store)[0]!.at).toBe(NOW + 60000 + 86400000);
  });

  it('does not keep a partner reminder that could not be queued', () => {
    const c = ctx(link(false));
    const r = buildReminder({ text: 'Call', at: NOW + 60000, every: '', reask: 0, tries: 0 }, c, null)!;
    expect(saveReminder('partner', c, r)).toMatchObject({ ok: false });
    expect(c.store.snapshot()['nibbo.remOut']).toBeUndefined();
  });
});
