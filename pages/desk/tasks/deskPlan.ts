// DOM-free. The desk's side of the owner's reminders and tasks: which one is
// due, whether an offer still matches what is stored, and what "✓ done",
// snoozing, asking again and the quick capture do to the stored lists. Every
// change is read back after saving: storage failures are silent, and a change
// that did not hold must not be counted, acknowledged or announced.
import type { PartnerPort } from '../../link';
import {
  type DeskTask, type Reminder, type StorageLike, type Task, type TimeFallback,
  PERSONAL_TASKS_MAX, REMINDERS_MAX, loadPersonalTasks, loadReminders, loadTasks, markDone, newId,
  nextDue, normaliseReminder, normaliseTask, openDeskTasks, parseTimePhrase, saveReminders,
  savePersonalTasks, saveTasks, timeLabel,
} from '../../shared';

export const SAVE_FAILED = 'Couldn’t save here. Check free space.';
export const EMPTY_TEXT = 'Write a few words first.';
export const TASK_TOO_LONG = 'Keep the task to 100 characters.';
export const TASKS_FULL = 'Your list is full. Remove a task in Plan.';
export const REMINDERS_FULL = 'Your list is full. Remove a reminder in Plan.';
export const TASK_ADDED = 'Added to My tasks';
export const TASK_TEXT_MAX = 100;

export interface DeskPlanDeps {
  store: StorageLike | null;
  now: () => number;
  /** The pair role for shared tasks, acknowledgements and shared tasks for the partner, and the jar's counts. */
  partner: Pick<PartnerPort, 'role' | 'send' | 'jarCount'>;
}

export type Snooze = '10' | '60' | 'tomorrow';
/** "stale": the stored item changed or went (the offer just clears); "unsaved": the save did not hold. */
export type PlanResult = 'ok' | 'stale' | 'unsaved';

const same = (a: Reminder, b: Reminder) =>
  a.id === b.id && !b.done && a.ch === b.ch && a.at === b.at && a.text === b.text && a.from === b.from;

function tomorrowAt9(now: number): number {
  const d = new Date(now);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1, 9, 0, 0, 0).getTime();
}

export interface DeskPlan {
  /** The earliest-due open reminder that `mayShow` lets through now. */
  dueReminder(mayShow: (r: Reminder) => boolean): Reminder | null;
  /** The stored reminder still matches the offered one. */
  reminderStillValid(r: Reminder): boolean;
  /** The task is still among the open tasks with the same personal flag and text. */
  taskStillValid(t: DeskTask): boolean;
  openTasks(): DeskTask[];
  reminderDone(r: Reminder): PlanResult;
  snooze(r: Reminder, how: Snooze): PlanResult;
  /** Brushed off or unanswered: ask again later, move to the next time, or drop it. */
  askAgain(r: Reminder): PlanResult;
  /** Marks the task done; `left` is the number of open tasks afterwards. */
  taskDone(t: DeskTask): { result: PlanResult; left: number };
  addTask(text: string): { message: string } | { error: string };
  addReminder(text: string, choice: TimeFallback): { message: string } | { error: string; timeError?: boolean };
}

export function createDeskPlan(deps: DeskPlanDeps): DeskPlan {
  // Stored times are whole milliseconds; a test clock may run in fractions.
  const d = { ...deps, now: () => Math.floor(deps.now()) };
  const { partner } = deps;
  const list = () => loadReminders(d.store);
  const stored = (r: Reminder) => list().find((x) => x.id === r.id) ?? null;

  /** Replaces `r` by `next` (null removes it; a replacement goes to the end), saves and reads back. */
  const replace = (r: Reminder, next: Reminder | null): PlanResult => {
    const cur = stored(r);
    if (!cur || !same(r, cur)) return 'stale';
    const rest = list().filter((x) => x.id !== r.id);
    saveReminders(next ? [...rest, next] : rest, d.store);
    const back = stored(r);
    const held = next ? back !== null && back.at === next.at && back.ch === next.ch && back.asked === next.asked : back === null;
    return held ? 'ok' : 'unsaved';
  };

  const openTasks = (): DeskTask[] => {
    const role = partner.role();
    const all = openDeskTasks(role ?? 'a', d.store, d.now());
    return role ? all : all.filter((t) => t.personal === true || t.assignee === 'both');
  };

  const plan: DeskPlan = {
    dueReminder(mayShow) {
      const now = d.now();
      let best: Reminder | null = null;
      for (const r of list()) {
        if (r.done || r.at > now || !mayShow(r)) continue;
        if (!best || r.at < best.at) best = r;
      }
      return best;
    },
    reminderStillValid(r) {
      const cur = stored(r);
      return cur !== null && same(r, cur);
    },
    taskStillValid(t) {
      return openTasks().some((x) => x.id === t.id && (x.personal === true) === (t.personal === true) && x.t === t.t);
    },
    openTasks,
    reminderDone(r) {
      const now = d.now();
      const at = r.every ? nextDue(r, now) : null;
      const result = replace(r, at === null ? null : { ...r, at, asked: 0, ch: now });
      if (result !== 'ok') return result;
      const theirs = r.from === 'partner';
      partner.jarCount('reminder', { source: theirs ? 'together' : 'personal' });
      if (theirs) partner.send({ k: 'ack', ref: r.id, what: 'done', about: 'rem' });
      return 'ok';
    },
    snooze(r, how) {
      const now = d.now();
      const at = how === 'tomorrow' ? tomorrowAt9(now) : now + Number(how) * 60000;
      const result = replace(r, { ...r, at, asked: 0, ch: now });
      if (result === 'ok' && r.from === 'partner') partner.send({ k: 'ack', ref: r.id, what: 'snoozed', about: 'rem', at });
      return result;
    },
    askAgain(r) {
      const now = d.now();
      if (r.reask > 0 && r.asked < r.tries) return replace(r, { ...r, asked: r.asked + 1, at: now + r.reask * 60000 });
      const at = r.every ? nextDue(r, now) : null;
      return replace(r, at === null ? null : { ...r, at, asked: 0 });
    },
    taskDone(t) {
      const now = d.now();
      const personal = t.personal === true;
      const tasks = personal ? loadPersonalTasks(d.store, now) : loadTasks(d.store, now);
      const i = tasks.findIndex((x) => x.id === t.id);
      const cur = i < 0 ? null : tasks[i]!;
      if (!cur || cur.done || cur.del) return { result: 'stale', left: openTasks().length };
      const done: Task = { ...markDone(cur, true, now), author: partner.role() ?? '' };
      const next = tasks.slice();
      next[i] = done;
      if (personal) savePersonalTasks(next, d.store);
      else saveTasks(next, d.store);
      const back = (personal ? loadPersonalTasks(d.store, now) : loadTasks(d.store, now)).find((x) => x.id === t.id);
      if (!back || !back.done || back.ch !== done.ch) return { result: 'unsaved', left: openTasks().length };
      partner.jarCount('task', { source: personal ? 'personal' : 'together' });
      if (!personal) {
        partner.send({ k: 'task', ...done });
        partner.send({ k: 'ack', ref: done.id, what: 'done', about: 'task' });
      }
      return { result: 'ok', left: openTasks().length };
    },
    addTask(raw) {
      const text = raw.trim();
      if (!text) return { error: EMPTY_TEXT };
      if (text.length > TASK_TEXT_MAX) return { error: TASK_TOO_LONG };
      const now = d.now();
      const tasks = loadPersonalTasks(d.store, now);
      if (tasks.length >= PERSONAL_TASKS_MAX) return { error: TASKS_FULL };
      const task = normaliseTask({ id: newId(), ch: now, t: text });
      if (!task) return { error: SAVE_FAILED };
      savePersonalTasks([...tasks, task], d.store);
      return loadPersonalTasks(d.store, now).some((x) => x.id === task.id) ? { message: TASK_ADDED } : { error: SAVE_FAILED };
    },
    addReminder(raw, choice) {
      if (!raw.trim()) return { error: EMPTY_TEXT };
      const now = d.now();
      const p = parseTimePhrase(raw, choice, now);
      if ('error' in p) return { error: p.error, timeError: true };
      if (!p.text) return { error: EMPTY_TEXT };
      const rems = list();
      if (rems.length >= REMINDERS_MAX) return { error: REMINDERS_FULL };
      const r = normaliseReminder({ text: p.text, at: p.at, id: newId(), ch: now, reask: 10, tries: 1 });
      if (!r) return { error: SAVE_FAILED };
      saveReminders([...rems, r], d.store);
      return stored(r) ? { message: timeLabel(r.at, now) } : { error: SAVE_FAILED };
    },
  };
  return plan;
}
