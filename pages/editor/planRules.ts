// The Plan and Together lists' rules: every change to a task or reminder is
// stored and read back first, then queued for the partner when it concerns
// the partner; a change that cannot be queued is taken back, so the two
// sides never disagree about what was sent.
import { STORAGE_KEYS,
  LIVE_TASKS_MAX,
  loadPersonalTasks,
  loadReminders,
  loadSentReminders,
  loadTasks,
  markDone,
  newId,
  nextDue,
  normaliseReminder,
  normaliseTask,
  PERSONAL_TASKS_MAX,
  REMINDERS_MAX,
  SENT_REMINDERS_MAX,
  saveJson,
  savePersonalTasks,
  saveReminders,
  saveSentReminders,
  saveTasks,
  TASK_LIST_FULL,
  timeLabel,
  type Reminder,
  type Repeat,
  type StorageLike,
  type Task,
} from '../shared';
import { deliveryOpen, type PartnerPort } from '../link';

export const SHARED_NEEDS_CONNECTION = 'Check your connection in Together before changing shared tasks.';
export const TASK_GONE = 'This task was already removed.';
export const TASK_NOT_QUEUED = 'Couldn’t queue this change. Check your connection in Together.';
export const NOT_SAVED = 'Couldn’t save here. Check free space.';
export const REMINDERS_FULL = 'This list is full. Remove a reminder to make space.';
export const REMINDER_NOT_QUEUED = 'Couldn’t queue this reminder. Check your connection and try again.';
export const REMINDER_NOT_SAVED = 'Couldn’t save this reminder on this device.';
export const REMINDER_CHANGED = 'This reminder changed. Reopen it to see the latest time.';
export const REMINDER_CHANGED_EDITING = 'This reminder changed. Cancel and reopen it to edit.';
export const PARTNER_TOO_FAR = 'Pick a time within the next 800 days.';

export type TaskList = 'personal' | 'shared';
export type Outcome = { ok: true; message?: string; task?: Task } | { ok: false; message: string };

export interface PlanContext {
  store: StorageLike | null;
  now: number;
  /** The partner side: the pair and the queue for its messages. */
  partner: Pick<PartnerPort, 'paired' | 'paused' | 'role' | 'send'>;
}

function load(list: TaskList, c: PlanContext): Task[] {
  return list === 'personal' ? loadPersonalTasks(c.store, c.now) : loadTasks(c.store, c.now);
}

function store(list: TaskList, tasks: readonly Task[], c: PlanContext): void {
  if (list === 'personal') savePersonalTasks(tasks, c.store);
  else saveTasks(tasks, c.store);
}

/** The raw list as stored, to put back exactly as it was. */
function rawList(key: string, c: PlanContext): unknown {
  try {
    const t = c.store?.getItem(key);
    return t == null ? null : JSON.parse(t);
  } catch {
    return null;
  }
}

function putBack(key: string, raw: unknown, c: PlanContext): void {
  if (raw === null) {
    try {
      c.store?.removeItem(key);
    } catch {
      // nothing to put back into
    }
  } else saveJson(key, raw, c.store);
}

const keyOf = (list: TaskList) => (list === 'personal' ? STORAGE_KEYS.personalTasks : STORAGE_KEYS.tasks);

/**
 * One change to a task list: `update` gets the current task (or nothing for a
 * new one) and returns the changed task, or null when nothing is to change.
 */
export function changeTask(list: TaskList, c: PlanContext, id: string | null, update: (old: Task | null) => Task | null): Outcome {
  if (list === 'shared' && !deliveryOpen(c.partner)) return { ok: false, message: SHARED_NEEDS_CONNECTION };
  const tasks = load(list, c);
  const at = id === null ? -1 : tasks.findIndex((t) => t.id === id);
  const old = at >= 0 ? tasks[at]! : null;
  if (id !== null && (!old || old.del)) return { ok: false, message: TASK_GONE };
  const changed = update(old);
  if (!changed) return { ok: true };
  const role = c.partner.role();
  const next = normaliseTask({ ...changed, author: list === 'shared' ? (role ?? '') : '', ch: Math.max(c.now, (old?.ch ?? 0) + 1) });
  if (!next) return { ok: false, message: NOT_SAVED };
  const before = rawList(keyOf(list), c);
  if (at >= 0) tasks[at] = next;
  else tasks.push(next);
  store(list, tasks, c);
  const back = load(list, c).find((t) => t.id === next.id);
  const took = list === 'personal' && next.del ? !back : back?.ch === next.ch;
  if (!took) {
    putBack(keyOf(list), before, c);
    return { ok: false, message: NOT_SAVED };
  }
  if (list === 'shared' && !c.partner.send({ k: 'task', ...next })) {
    putBack(keyOf(list), before, c);
    return { ok: false, message: TASK_NOT_QUEUED };
  }
  return { ok: true, task: next };
}

/** Live tasks of a list, deleted ones not counted. */
export function liveCount(tasks: readonly Task[]): number {
  return tasks.filter((t) => !t.del).length;
}

export function addTask(list: TaskList, c: PlanContext, text: string, repeat: Repeat, assignee: Task['assignee'] = 'both'): Outcome {
  const max = list === 'personal' ? PERSONAL_TASKS_MAX : LIVE_TASKS_MAX;
  if (liveCount(load(list, c)) >= max) return { ok: false, message: TASK_LIST_FULL };
  return changeTask(list, c, null, () => ({ id: newId(), t: text, done: false, ch: 0, by: '', del: false, assignee, author: '', repeat, resetAt: 0 }));
}

export function completeTask(list: TaskList, c: PlanContext, id: string, done: boolean): Outcome {
  const r = changeTask(list, c, id, (old) => (old ? markDone(old, done, c.now) : null));
  if (r.ok && done && list === 'shared' && r.task) c.partner.send({ k: 'ack', ref: id, what: 'done', about: 'task' });
  return r;
}

// Reminders ------------------------------------------------------------------

export type ReminderList = 'own' | 'partner';

function loadRem(list: ReminderList, c: PlanContext): Reminder[] {
  return list === 'own' ? loadReminders(c.store) : loadSentReminders(c.store);
}

/** The stored reminder still is the one a row was drawn from. */
export function stillSame(shown: Reminder, list: ReminderList, c: PlanContext): boolean {
  const s = loadRem(list, c).find((r) => r.id === shown.id);
  return !!s && s.ch === shown.ch && s.at === shown.at && s.done === shown.done;
}

/** Saves a reminder (or removes it), reading back and queueing a partner's one after it took. */
export function saveReminder(list: ReminderList, c: PlanContext, rem: Reminder, remove = false): Outcome {
  const rems = loadRem(list, c);
  const at = rems.findIndex((r) => r.id === rem.id);
  if (at < 0 && !remove && rems.length >= (list === 'own' ? REMINDERS_MAX : SENT_REMINDERS_MAX)) return { ok: false, message: REMINDERS_FULL };
  if (list === 'partner' && !deliveryOpen(c.partner)) return { ok: false, message: REMINDER_NOT_QUEUED };
  const key = list === 'own' ? STORAGE_KEYS.reminders : STORAGE_KEYS.sentReminders;
  const before = rawList(key, c);
  if (remove) {
    if (at >= 0) rems.splice(at, 1);
  } else if (at >= 0) rems[at] = rem;
  else rems.push(rem);
  if (list === 'own') saveReminders(rems, c.store);
  else saveSentReminders(rems, c.store);
  const back = loadRem(list, c).find((r) => r.id === rem.id);
  const took = remove ? !back : !!back && back.ch === rem.ch && back.at === rem.at;
  if (!took) {
    putBack(key, before, c);
    return { ok: false, message: REMINDER_NOT_SAVED };
  }
  if (list === 'partner') {
    const { id, text, at: when, every, reask, tries, ch } = rem;
    if (!c.partner.send({ k: 'rem', id, t: text, at: when, every, reask, tries, ch, ...(remove ? { del: true } : {}) })) {
      putBack(key, before, c);
      return { ok: false, message: REMINDER_NOT_QUEUED };
    }
    return { ok: true, message: 'Change queued for your partner' };
  }
  return { ok: true, message: remove ? 'Reminder removed' : `Saved for ${timeLabel(rem.at, c.now)}` };
}

export interface ReminderInput {
  text: string;
  at: number;
  every: Repeat;
  reask: number;
  tries: number;
}

/** A new or edited reminder, normalised; null when it is not valid. */
export function buildReminder(input: ReminderInput, c: PlanContext, edited: Reminder | null): Reminder | null {
  return normaliseReminder({
    ...(edited ?? {}),
    id: edited?.id ?? newId(),
    text: input.text,
    at: input.at,
    every: input.every,
    reask: input.reask,
    tries: input.tries,
    asked: 0,
    done: false,
    ch: Math.max(c.now, (edited?.ch ?? 0) + 1),
  });
}

export function snoozed(r: Reminder, minutes: number, now: number): Reminder {
  return { ...r, at: Math.max(r.at, now) + minutes * 60000, done: false, asked: 0, ch: Math.max(now, r.ch + 1) };
}

/** Finishes an own reminder: removed, or moved to its next time when it repeats. */
export function finishReminder(c: PlanContext, r: Reminder): Outcome {
  const rems = loadReminders(c.store);
  const at = rems.findIndex((x) => x.id === r.id);
  if (at < 0) return { ok: false, message: REMINDER_CHANGED };
  const next = nextDue(r, c.now);
  const before = rawList(STORAGE_KEYS.reminders, c);
  if (next === null) rems.splice(at, 1);
  else rems[at] = { ...r, at: next, asked: 0, ch: Math.max(c.now, r.ch + 1) };
  saveReminders(rems, c.store);
  const back = loadReminders(c.store).find((x) => x.id === r.id);
  if (back && back.ch === r.ch && back.at === r.at) {
    putBack(STORAGE_KEYS.reminders, before, c);
    return { ok: false, message: NOT_SAVED };
  }
  if (r.from === 'partner' && deliveryOpen(c.partner)) c.partner.send({ k: 'ack', ref: r.id, what: 'done', about: 'rem' });
  return { ok: true };
}
