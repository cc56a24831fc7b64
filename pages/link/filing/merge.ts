// Shared reminders and tasks from the partner, merged into this side's
// lists: the newer change wins, and the lists keep their caps. DOM-free.
import {
  LIVE_TASKS_MAX, isNewer, loadReminders, loadTasks, saveReminders, saveTasks, type Reminder, type StorageLike, type Task,
} from '../../shared';

export const PARTNER_REMINDERS_KEPT = 20;
const TOMBSTONE_KEPT_MS = 30 * 86_400_000;

/** Merges a partner's reminder into "nibbo.rem"; whether anything changed. */
export function mergeReminder(store: StorageLike | null, r: Reminder, del: boolean): boolean {
  const list = loadReminders(store);
  const at = list.findIndex((x) => x.id === r.id);
  const held = at >= 0 ? list[at]! : null;
  if (held && held.ch > r.ch) return false;
  if (del) {
    if (!held) return false;
    list.splice(at, 1);
  } else if (held) {
    list[at] = { ...r, asked: 0 };
  } else {
    if (list.filter((x) => x.from === 'partner').length >= PARTNER_REMINDERS_KEPT) return false;
    list.push(r);
  }
  saveReminders(list, store);
  return true;
}

/** Merges a shared task into "nibbo.tasks"; whether it newly became done. */
export function mergeTask(store: StorageLike | null, t: Task, now: number): boolean {
  const list = loadTasks(store, now);
  const at = list.findIndex((x) => x.id === t.id);
  const held = at >= 0 ? list[at]! : null;
  if (held && !isNewer(t, held)) return false;
  if (!held && (t.del || list.filter((x) => !x.del).length >= LIVE_TASKS_MAX)) return false;
  const becameDone = t.done && !t.del && !held?.done;
  if (held) list[at] = t;
  else list.push(t);
  saveTasks(list.filter((x) => !x.del || now - x.ch <= TOMBSTONE_KEPT_MS), store);
  return becameDone;
}
