// Tasks: shared with the partner ("nibbo.tasks", deletions kept as tombstones
// so they reach the partner) and personal ("nibbo.personalTasks").
import { type StorageLike, pageStorage } from './inject';
import { loadJson, saveJson } from './storage';
import { STORAGE_KEYS } from './storageKeys';
import { cleanLine } from './text';
import { isPlainObject } from './values';
import { type Repeat, asRepeat, changeStamp, cleanId } from './reminders';

export const TASKS_KEY = STORAGE_KEYS.tasks;
export const PERSONAL_TASKS_KEY = STORAGE_KEYS.personalTasks;
/** Stored shared tasks, tombstones included. */
export const TASKS_MAX = 120;
/** Live shared tasks; enforced where tasks are added. */
export const LIVE_TASKS_MAX = 40;
export const PERSONAL_TASKS_MAX = 100;
export const TASK_LIST_FULL = 'This task list is full. Remove a task to add another.';

/** The two roles of a pair. */
export type PairRole = 'a' | 'b';

export interface Task {
  id: string;
  t: string;
  done: boolean;
  ch: number;
  by: '' | 'partner';
  del: boolean;
  assignee: PairRole | 'both';
  author: PairRole | '';
  repeat: Repeat;
  /** When a done repeating task opens again, ms since 1970; 0 for none. */
  resetAt: number;
}

/** A task as the desk offers it; personal ones are marked. */
export type DeskTask = Task & { personal?: true };

/** A valid task, or null when it cannot be repaired. */
export function normaliseTask(value: unknown): Task | null {
  if (!isPlainObject(value)) return null;
  const id = cleanId(value.id);
  if (!id) return null;
  const resetAt = value.resetAt;
  return {
    id,
    t: cleanLine(value.t, 100).trim() || '\u2026',
    done: value.done === true,
    ch: changeStamp(value.ch),
    by: value.by === 'partner' ? 'partner' : '',
    del: value.del === true,
    assignee: value.assignee === 'a' || value.assignee === 'b' ? value.assignee : 'both',
    author: value.author === 'a' || value.author === 'b' ? value.author : '',
    repeat: asRepeat(value.repeat),
    resetAt: typeof resetAt === 'number' && Number.isSafeInteger(resetAt) && resetAt > 0 ? resetAt : 0,
  };
}

/** The task opened again when it is a done repeating task whose reset time has come. */
export function reopenIfDue(task: Task, now: number): Task {
  if (task.done && task.repeat && task.resetAt > 0 && now >= task.resetAt) return { ...task, done: false };
  return task;
}

/** Local midnight `days` after the date of `now`. */
function midnightAfter(now: number, days: number): Date {
  const d = new Date(now);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + days);
}

/**
 * A copy marked done (or open). A done repeating task gets the local midnight
 * it opens again: the next Monday for "week", the next day for "day", the next
 * weekday for "weekday". The change stamp always grows, even with clock skew.
 */
export function markDone(task: Task, done = true, now: number = Date.now()): Task {
  let resetAt = 0;
  if (done && task.repeat) {
    const weekday = new Date(now).getDay();
    let days = task.repeat === 'week' ? 7 - ((weekday + 6) % 7) : 1;
    let when = midnightAfter(now, days);
    if (task.repeat === 'weekday') {
      while (when.getDay() === 0 || when.getDay() === 6) when = midnightAfter(now, ++days);
    }
    resetAt = when.getTime();
  }
  return { ...task, done, resetAt, ch: Math.max(now, task.ch + 1) };
}

/** Whether version `a` of a task wins over `b`: higher stamp, then the greater author. */
export function isNewer(a: Pick<Task, 'ch' | 'author'>, b?: Pick<Task, 'ch' | 'author'> | null): boolean {
  if (!b) return true;
  if (a.ch !== b.ch) return a.ch > b.ch;
  return a.author > b.author;
}

function loadList(key: string, store: StorageLike | null, now: number): Task[] {
  const stored = loadJson(key, [], store);
  if (!Array.isArray(stored)) return [];
  const out: Task[] = [];
  for (const entry of stored) {
    if (out.length >= TASKS_MAX) break;
    const task = normaliseTask(entry);
    if (task) out.push(reopenIfDue(task, now));
  }
  return out;
}

export function loadTasks(store: StorageLike | null = pageStorage(), now: number = Date.now()): Task[] {
  return loadList(TASKS_KEY, store, now);
}

export function loadPersonalTasks(store: StorageLike | null = pageStorage(), now: number = Date.now()): Task[] {
  return loadList(PERSONAL_TASKS_KEY, store, now);
}

/** Live tasks in their order, then tombstones newest first; tombstones are lost first at the cap. */
export function saveTasks(list: readonly Task[], store: StorageLike | null = pageStorage()): void {
  const live = list.filter((t) => !t.del);
  const gone = list.filter((t) => t.del).sort((a, b) => b.ch - a.ch);
  saveJson(TASKS_KEY, [...live, ...gone].slice(0, TASKS_MAX), store);
}

/** Personal tasks never travel, so deleted ones are simply dropped. */
export function savePersonalTasks(list: readonly Task[], store: StorageLike | null = pageStorage()): void {
  saveJson(PERSONAL_TASKS_KEY, list.filter((t) => !t.del).slice(0, PERSONAL_TASKS_MAX), store);
}

/** What the desk may offer: open personal tasks, then open shared ones for `role` or both. */
export function openDeskTasks(role: PairRole, store: StorageLike | null = pageStorage(), now: number = Date.now()): DeskTask[] {
  const open = (t: Task) => !t.del && !t.done;
  const personal = loadPersonalTasks(store, now).filter(open).map((t): DeskTask => ({ ...t, personal: true }));
  const shared = loadTasks(store, now).filter((t) => open(t) && (t.assignee === 'both' || t.assignee === role));
  return [...personal, ...shared];
}
