// The Plan page: the owner's own tasks and reminders, with the tasks the
// partner assigned to the owner, and drafts handed over from the desk.
import {
  el,
  isPlainObject,
  loadPersonalTasks,
  loadReminders,
  loadSentReminders,
  loadTasks,
  parseTimePhrase,
  PLAN_DRAFT_CHANNEL,
  takeHandoff,
  timeLabel,
  type Reminder,
  type Repeat,
  type Task,
  type TimeFallback,
} from '../shared';
import { attrs, button, select, statusLine, title, uid } from './controls';
import type { Editor } from './editor';
import { count } from './formats';
import { PLAN_SECTIONS } from './pageTable';
import { deliveryOpen } from '../link';
import {
  addTask,
  buildReminder,
  changeTask,
  completeTask,
  finishReminder,
  REMINDER_CHANGED,
  PARTNER_TOO_FAR,
  REMINDER_CHANGED_EDITING,
  saveReminder,
  snoozed,
  stillSame,
  type Outcome,
  type PlanContext,
  type ReminderList,
  type TaskList,
} from './planRules';

const TASK_REPEATS: readonly { value: Repeat; label: string }[] = [
  { value: '', label: 'No repeat' },
  { value: 'day', label: 'Daily' },
  { value: 'weekday', label: 'Weekdays' },
  { value: 'week', label: 'Weekly' },
];
const REMINDER_REPEATS = [{ value: '' as Repeat, label: 'Once' }, ...TASK_REPEATS.slice(1)];
const REASK = [
  { value: '0', label: 'Never' },
  { value: '5', label: '5 min' },
  { value: '10', label: '10 min' },
  { value: '30', label: '30 min' },
  { value: '60', label: '1 hour' },
];
const TRIES = [
  { value: '1', label: 'Once' },
  { value: '2', label: 'Twice' },
  { value: '3', label: 'Three times' },
];
const QUICK: readonly [string, TimeFallback][] = [
  ['10 min', 10],
  ['30 min', 30],
  ['1 hour', 60],
  ['Tomorrow 9am', 'tomorrow'],
];

type Filter = 'all' | 'day' | 'week';

interface ReminderDraft {
  text: string;
  mode: 'in' | 'on';
  minutes: number;
  /** "On": local date and time texts. */
  date: string;
  time: string;
  every: Repeat;
  reask: number;
  tries: number;
  open: boolean;
  heading?: string;
}

// Kept while the window is open.
let filter: Filter = 'all';
/** Which task list a form adds to: the owner's own, shared for both, or for the partner. */
export type TaskView = 'personal' | 'both' | 'partner';
type TaskDraft = { text: string; repeat: Repeat; fromDesk: boolean };
const emptyTaskDraft = (): TaskDraft => ({ text: '', repeat: '', fromDesk: false });
const taskDrafts: Record<TaskView, TaskDraft> = { personal: emptyTaskDraft(), both: emptyTaskDraft(), partner: emptyTaskDraft() };
let togetherView: 'both' | 'partner' = 'both';
let remDraft: ReminderDraft | null = null;
let editing: Reminder | null = null;
/** The list the reminder draft and edit belong to. */
let remKind: ReminderList = 'own';
let lastNotice: { text: string; problem: boolean } | null = null;

const ctx = (ed: Editor): PlanContext => ({ store: ed.store, now: ed.clock.now(), partner: ed.partner });

function pad(n: number): string {
  return String(n).padStart(2, '0');
}

function dateText(t: number): string {
  const d = new Date(t);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

function timeText(t: number): string {
  const d = new Date(t);
  return `${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

function freshDraft(now: number): ReminderDraft {
  const on = now + 30 * 60000;
  return { text: '', mode: 'in', minutes: 30, date: dateText(on), time: timeText(on), every: '', reask: 10, tries: 1, open: false };
}

function choiceOf(d: ReminderDraft): TimeFallback {
  if (d.mode === 'on') {
    const at = new Date(`${d.date}T${d.time}`).getTime();
    return Number.isFinite(at) ? { at } : 0;
  }
  return Number.isInteger(d.minutes) && d.minutes <= 10080 ? d.minutes : 0;
}

function cheer(ed: Editor): void {
  ed.preview.tryOut({ do: 'cheer', mood: 'joy', emote: 'star' });
}

function notice(ed: Editor, r: Outcome | { ok: boolean; message?: string }): void {
  lastNotice = r.message ? { text: r.message, problem: !r.ok } : null;
  ed.redraw(true);
}

// Tasks -----------------------------------------------------------------------

function taskRow(ed: Editor, list: TaskList, t: Task): HTMLElement {
  const boxId = uid('task');
  const check = el('input', { type: 'checkbox', id: boxId });
  check.checked = t.done;
  check.dataset['id'] = t.id;
  const label = (s: string) => {
    attrs(check, { 'aria-label': `Complete ${s}` });
    attrs(repeat.querySelector('select')!, { 'aria-label': `Repeat ${s}` });
    attrs(bell, { 'aria-label': `Remind me about ${s}` });
    attrs(remove, { 'aria-label': `Remove ${s}` });
  };
  check.addEventListener('change', () => {
    const r = completeTask(list, ctx(ed), t.id, check.checked);
    if (r.ok && check.checked) cheer(ed);
    notice(ed, r);
  });
  const name = el('input', { type: 'text', class: t.done ? 'task-title done' : 'task-title', maxLength: 100 });
  name.value = t.t;
  attrs(name, { 'aria-label': 'Task title' });
  name.addEventListener('change', () => {
    const v = name.value.trim();
    if (!v || v === t.t) {
      name.value = t.t;
      return;
    }
    const r = changeTask(list, ctx(ed), t.id, (old) => (old ? { ...old, t: v } : null));
    if (!r.ok) {
      name.value = t.t;
      lastNotice = { text: r.message, problem: true };
      ed.redraw(true);
      return;
    }
    t.t = v;
    label(v);
  });
  const repeat = select('Repeat', TASK_REPEATS, t.repeat, (v) => {
    notice(ed, changeTask(list, ctx(ed), t.id, (old) => (old ? { ...old, repeat: v as Repeat, done: false, resetAt: 0 } : null)));
  }, { cls: 'field compact', hideLabel: true });
  const bell = button('', () => {
    remDraft = { ...freshDraft(ed.clock.now()), text: t.t, heading: 'Remind me about this task' };
    editing = null;
    remKind = 'own';
    ed.plan = 'Reminders';
    ed.showPage('Plan');
    ed.doc.getElementById('remind-text')?.focus();
  }, { icon: 'reminders', title: 'Remind me', cls: 'icon-only' });
  const remove = button('', () => notice(ed, changeTask(list, ctx(ed), t.id, (old) => (old ? { ...old, del: true } : null))), { icon: 'close', title: 'Remove', cls: 'icon-only' });
  if (list !== 'personal') bell.hidden = true;
  const rowEl = el('li', { class: 'task-row' }, check, name, repeat, bell, remove);
  label(t.t);
  return rowEl;
}

function taskGroup(ed: Editor, heading: string, list: TaskList, tasks: Task[], form: TaskView | null): HTMLElement {
  const sec = el('section', { class: 'group tasks' }, el('h3', { text: heading }));
  if (tasks.length) {
    const done = tasks.filter((t) => t.done).length;
    const bar = el('progress', { max: Math.max(1, tasks.length), value: done });
    attrs(bar, { 'aria-label': `${heading} completed` });
    sec.append(el('div', { class: 'progress' }, bar, el('span', { text: `${count(done)} of ${count(tasks.length)} done` })));
  }
  if (form) sec.append(taskForm(ed, form));
  if (tasks.length) {
    const sorted = [...tasks].sort((a, b) => Number(a.done) - Number(b.done));
    sec.append(el('ul', { class: 'task-list' }, ...sorted.map((t) => taskRow(ed, list, t))));
  } else if (form === 'personal') {
    sec.append(el('div', { class: 'empty' }, el('strong', { text: 'A clear list' }), el('p', { text: 'Type a task above and press Enter. Use the bell beside a task to set a reminder.' })));
  } else if (form === 'both') {
    sec.append(el('div', { class: 'empty' }, el('strong', { text: 'Make a plan together' }), el('p', { text: 'Add something you’d like to do together. Either of you can check it off.' })));
  } else if (form === 'partner') {
    sec.append(el('div', { class: 'empty' }, el('p', { text: 'Add something for your partner’s list.' })));
  }
  return sec;
}

const TASK_FORM_TEXT: Record<TaskView, { label: string; placeholder: string }> = {
  personal: { label: 'New personal task', placeholder: 'Add a task' },
  both: { label: 'New shared task', placeholder: 'What’s the plan?' },
  partner: { label: 'New partner task', placeholder: 'What’s the plan?' },
};

function taskForm(ed: Editor, view: TaskView): HTMLElement {
  const draft = taskDrafts[view];
  const words = TASK_FORM_TEXT[view];
  const fieldId = view === 'personal' ? 'new-task' : `new-task-${view}`;
  const input = el('input', { type: 'text', id: fieldId, maxLength: 100, placeholder: words.placeholder, autocomplete: 'off' });
  input.value = draft.text;
  input.addEventListener('input', () => {
    draft.text = input.value;
  });
  const preset: Repeat = filter === 'day' && view === 'personal' ? 'day' : filter === 'week' && view === 'personal' ? 'week' : draft.repeat;
  const repeat = select('Task repeat', TASK_REPEATS, preset, (v) => {
    draft.repeat = v as Repeat;
  }, { cls: 'field compact' });
  const add = el('button', { type: 'submit', class: 'primary', text: 'Add task' });
  const link = ed.partner;
  if (view !== 'personal' && link.paused()) add.disabled = true;
  const form = el('form', { class: 'task-form' }, el('label', { class: 'field grow', htmlFor: fieldId }, el('span', { class: 'label', text: words.label }), input), repeat, add);
  if (draft.fromDesk) form.append(button('Cancel', () => {
    taskDrafts[view] = emptyTaskDraft();
    ed.redraw(true);
  }));
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const text = input.value.trim();
    if (!text) {
      input.focus();
      return;
    }
    const rep = (repeat.querySelector('select') as HTMLSelectElement).value as Repeat;
    const role = link.role();
    const assignee = view === 'partner' ? (role === 'a' ? 'b' : 'a') : 'both';
    const r = addTask(view === 'personal' ? 'personal' : 'shared', ctx(ed), text, rep, assignee);
    if (r.ok) {
      taskDrafts[view] = emptyTaskDraft();
      if (view === 'personal' && ((filter === 'day' && rep !== 'day' && rep !== 'weekday') || (filter === 'week' && rep !== 'week'))) filter = 'all';
    }
    notice(ed, r.ok ? { ok: true } : r);
    ed.doc.getElementById(fieldId)?.focus();
  });
  return form;
}

function matches(t: Task): boolean {
  if (filter === 'day') return t.repeat === 'day' || t.repeat === 'weekday';
  if (filter === 'week') return t.repeat === 'week';
  return true;
}

function drawTasks(ed: Editor): void {
  const filters = attrs(el('div', { class: 'seg filters' }), { role: 'group', 'aria-label': 'Task frequency' });
  for (const [v, label] of [['all', 'All'], ['day', 'Daily'], ['week', 'Weekly']] as const) {
    const b = button(label, () => {
      filter = v;
      ed.redraw(true);
    });
    attrs(b, { 'aria-pressed': filter === v ? 'true' : 'false' });
    filters.append(b);
  }
  ed.panel.append(filters, taskGroup(ed, 'My tasks', 'personal', loadPersonalTasks(ed.store, ed.clock.now()).filter(matches), 'personal'));
  const role = ed.partner.role();
  if (role) {
    const mine = loadTasks(ed.store, ed.clock.now()).filter((t) => !t.del && t.assignee === role && matches(t));
    if (mine.length) ed.panel.append(taskGroup(ed, 'Assigned to me', 'shared', mine, null));
  }
  refreshTaskMarks(ed);
}

/** Every 30 s the shown checkboxes follow what the desk or the partner marked done meanwhile. */
function refreshTaskMarks(ed: Editor): void {
  const sig = ed.signal;
  const timer = setInterval(() => {
    if (sig.aborted) return clearInterval(timer);
    const all = [...loadPersonalTasks(ed.store, ed.clock.now()), ...loadTasks(ed.store, ed.clock.now())];
    for (const c of ed.panel.querySelectorAll<HTMLInputElement>('.task-row input[type=checkbox]')) {
      const t = all.find((x) => x.id === c.dataset['id']);
      if (!t) continue;
      c.checked = t.done;
      c.parentElement?.querySelector('.task-title')?.classList.toggle('done', t.done);
    }
  }, 30000);
  sig.addEventListener('abort', () => clearInterval(timer));
}

/** Together → Tasks: the shared list for both of us, or the tasks for the partner. */
export function drawSharedTasks(ed: Editor): void {
  const link = ed.partner;
  const views = attrs(el('div', { class: 'seg filters' }), { role: 'group', 'aria-label': 'Task assignment' });
  for (const [v, label] of [['both', 'For both of us'], ['partner', 'For my partner']] as const) {
    const b = button(label, () => {
      togetherView = v;
      ed.redraw(true);
    });
    attrs(b, { 'aria-pressed': togetherView === v ? 'true' : 'false' });
    views.append(b);
  }
  const role = link.role();
  const partnerRole = role === 'a' ? 'b' : 'a';
  const shown = loadTasks(ed.store, ed.clock.now()).filter((t) => !t.del && (togetherView === 'both' ? t.assignee === 'both' : t.assignee === partnerRole));
  ed.panel.append(views, taskGroup(ed, togetherView === 'both' ? 'Shared tasks' : 'For my partner', 'shared', shown, togetherView));
  if (link.paused()) {
    lastNotice = { text: 'Resume delivery to change shared tasks.', problem: false };
  }
  refreshTaskMarks(ed);
}

// Reminders -------------------------------------------------------------------

function reminderForm(ed: Editor): HTMLElement {
  const d = (remDraft ??= freshDraft(ed.clock.now()));
  const form = el('form', { class: 'schedule' });
  const partner = remKind === 'partner';
  const text = el('input', {
    type: 'text',
    id: 'remind-text',
    maxLength: 160,
    required: true,
    placeholder: partner ? 'A little nudge for your partner' : 'Water the plants tomorrow at 9am',
    autocomplete: 'off',
  });
  text.value = d.text;
  const statusEl = attrs(el('span', { class: 'when-status' }), { role: 'status' });
  const when = select('When', [{ value: 'in', label: 'In' }, { value: 'on', label: 'On' }], d.mode, (v) => {
    const plan = parseTimePhrase(text.value, choiceOf(d), ed.clock.now());
    if ('at' in plan && plan.explicit) text.value = plan.text;
    if (v === 'on') {
      const at = ed.clock.now() + (Number.isInteger(d.minutes) && d.minutes > 0 ? d.minutes : 30) * 60000;
      d.date = dateText(at);
      d.time = timeText(at);
    } else {
      const m = Math.round((new Date(`${d.date}T${d.time}`).getTime() - ed.clock.now()) / 60000);
      d.minutes = m >= 1 && m <= 10080 ? m : 30;
    }
    d.mode = v as 'in' | 'on';
    d.text = text.value;
    sync();
  }, { cls: 'field compact' });
  const whenSel = when.querySelector('select') as HTMLSelectElement;
  const mins = el('input', { type: 'number', min: '1', max: '10080', step: '1', id: uid('mins') });
  attrs(mins, { 'aria-label': 'minutes from now' });
  const date = el('input', { type: 'date', min: dateText(ed.clock.now()), max: '9999-12-31' });
  attrs(date, { 'aria-label': 'Reminder date' });
  const time = el('input', { type: 'time' });
  attrs(time, { 'aria-label': 'time of day' });
  const inBox = el('span', { class: 'in-box' }, mins, el('span', { text: 'min' }));
  const onBox = el('span', { class: 'on-box' }, date, time);
  const quick = attrs(el('div', { class: 'quick-times' }), { role: 'group', 'aria-label': 'Quick times' });
  for (const [label, v] of QUICK) {
    const b = button(label, () => {
      const plan = parseTimePhrase(text.value, choiceOf(d), ed.clock.now());
      if ('at' in plan && plan.explicit) text.value = plan.text;
      d.text = text.value;
      if (v === 'tomorrow') {
        const t = new Date(ed.clock.now());
        const at = new Date(t.getFullYear(), t.getMonth(), t.getDate() + 1, 9, 0).getTime();
        d.mode = 'on';
        d.date = dateText(at);
        d.time = timeText(at);
      } else {
        d.mode = 'in';
        d.minutes = v as number;
      }
      sync();
      text.focus();
    });
    b.dataset['quick'] = label;
    quick.append(b);
  }
  const repeat = select('repeat', REMINDER_REPEATS, d.every, (v) => {
    d.every = v as Repeat;
  }, { cls: 'field compact' });
  const reaskList = REASK.some((o) => o.value === String(d.reask)) ? REASK : [...REASK, { value: String(d.reask), label: `${d.reask} min` }];
  const triesList = TRIES.some((o) => o.value === String(d.tries)) ? TRIES : [...TRIES, { value: String(d.tries), label: `${d.tries} times` }];
  const tries = select('how many times', triesList, String(d.tries), (v) => {
    d.tries = Number(v);
  }, { cls: 'field compact' });
  const triesSel = tries.querySelector('select') as HTMLSelectElement;
  const reask = select('ask again after', reaskList, String(d.reask), (v) => {
    d.reask = Number(v);
    triesSel.disabled = d.reask === 0;
  }, { cls: 'field compact' });
  triesSel.disabled = d.reask === 0;
  const miss = el('details', { class: 'miss' }, el('summary', { text: partner ? 'If I miss it · partner reminder' : 'If I miss it' }), el('div', { class: 'bar' }, reask, tries));
  miss.open = d.open;
  miss.addEventListener('toggle', () => {
    d.open = miss.open;
  });
  let drawn = false;
  const sync = () => {
    whenSel.value = d.mode;
    inBox.hidden = d.mode !== 'in';
    onBox.hidden = d.mode !== 'on';
    mins.value = String(d.minutes);
    date.value = d.date;
    time.value = d.time;
    const plan = parseTimePhrase(text.value, choiceOf(d), ed.clock.now());
    if ('error' in plan) {
      statusEl.textContent = plan.error;
      statusEl.classList.add('problem');
      // The last change's message is old news under a new problem.
      if (drawn) clearNotice(ed);
    } else {
      statusEl.textContent = timeLabel(plan.at, ed.clock.now());
      statusEl.classList.remove('problem');
    }
    const cur = d.mode === 'in' ? d.minutes : -1;
    for (const b of quick.querySelectorAll('button')) {
      const q = QUICK.find(([l]) => l === b.dataset['quick'])![1];
      const tomorrow9 = (() => {
        const t = new Date(ed.clock.now());
        return new Date(t.getFullYear(), t.getMonth(), t.getDate() + 1, 9, 0).getTime();
      })();
      const on = q === 'tomorrow' ? d.mode === 'on' && new Date(`${d.date}T${d.time}`).getTime() === tomorrow9 : q === cur;
      attrs(b, { 'aria-pressed': on ? 'true' : 'false' });
    }
  };
  text.addEventListener('input', () => {
    d.text = text.value;
    const plan = parseTimePhrase(text.value, choiceOf(d), ed.clock.now());
    if ('at' in plan && plan.explicit) {
      if (plan.inMinutes !== undefined && plan.inMinutes <= 10080) {
        d.mode = 'in';
        d.minutes = plan.inMinutes;
      } else {
        d.mode = 'on';
        d.date = dateText(plan.at);
        d.time = timeText(plan.at);
      }
    }
    sync();
  });
  mins.addEventListener('input', () => {
    d.minutes = Math.trunc(Number(mins.value));
    sync();
  });
  date.addEventListener('change', () => {
    d.date = date.value;
    sync();
  });
  time.addEventListener('change', () => {
    d.time = time.value;
    sync();
  });
  const submit = el('button', { type: 'submit', class: 'primary', text: editing ? 'Save changes' : partner ? 'Send reminder' : 'Add reminder' });
  if (partner && ed.partner.paused()) submit.disabled = true;
  form.append(
    el('label', { class: 'field grow', htmlFor: 'remind-text' }, el('span', { class: 'label', text: 'What to remind' }), text),
    el('div', { class: 'bar picker' }, when, inBox, onBox, repeat, statusEl),
    quick,
    miss,
    el('div', { class: 'bar' }, submit, editing ? button('Cancel edit', () => {
      editing = null;
      remDraft = null;
      ed.redraw(true);
    }) : remDraft.heading || remDraft.text ? button('Cancel', () => {
      remDraft = null;
      ed.redraw(true);
    }) : null),
  );
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const now = ed.clock.now();
    const plan = parseTimePhrase(text.value, choiceOf(d), now);
    if ('error' in plan) {
      sync();
      return;
    }
    if (!plan.text) {
      text.focus();
      return;
    }
    const c = ctx(ed);
    if (partner && plan.at > now + 800 * 86400000) {
      lastNotice = { text: PARTNER_TOO_FAR, problem: true };
      showNotice(ed);
      return;
    }
    if (editing && !stillSame(editing, remKind, c)) {
      lastNotice = { text: REMINDER_CHANGED_EDITING, problem: true };
      showNotice(ed);
      return;
    }
    const rem = buildReminder({ text: plan.text, at: plan.at, every: d.every, reask: d.reask, tries: d.reask === 0 ? 0 : d.tries }, c, editing);
    if (!rem) {
      lastNotice = { text: 'Choose a valid date.', problem: true };
      showNotice(ed);
      return;
    }
    const r = saveReminder(remKind, c, rem);
    if (r.ok) {
      editing = null;
      remDraft = null;
    }
    notice(ed, r);
    if (r.ok) ed.doc.getElementById('remind-text')?.focus();
  });
  sync();
  drawn = true;
  return form;
}

function clearNotice(ed: Editor): void {
  lastNotice = null;
  const line = ed.panel.querySelector('.plan-notice');
  line?.replaceChildren();
  line?.classList.remove('problem');
}

function showNotice(ed: Editor): void {
  const line = ed.panel.querySelector('.plan-notice');
  if (!line || !lastNotice) return;
  line.textContent = lastNotice.text;
  line.classList.toggle('problem', lastNotice.problem);
}

function reminderRow(ed: Editor, r: Reminder): HTMLElement {
  const now = ed.clock.now();
  const kind = remKind;
  const guard = (): boolean => {
    if (stillSame(r, kind, ctx(ed))) return true;
    notice(ed, { ok: false, message: REMINDER_CHANGED });
    return false;
  };
  const due = r.at <= now;
  const whenLine = el('span', { class: 'when' });
  if (kind === 'partner' && r.done) whenLine.append('Done · ');
  else if (r.from === 'partner') whenLine.append('From your partner · ');
  whenLine.append(due && !r.done ? el('span', { class: 'problem', text: 'Due now' }) : timeLabel(r.at, now));
  if (r.every) whenLine.append(` · ${REMINDER_REPEATS.find((x) => x.value === r.every)!.label}`);
  const snooze = (minutes: number) => () => {
    if (!guard()) return;
    const next = snoozed(r, minutes, ed.clock.now());
    const res = saveReminder(kind, ctx(ed), next);
    if (res.ok && kind === 'own' && r.from === 'partner' && deliveryOpen(ed.partner)) ed.partner.send({ k: 'ack', ref: r.id, what: 'snoozed', at: next.at, about: 'rem' });
    notice(ed, res);
  };
  const done = button('', () => {
    if (!guard()) return;
    const res = finishReminder(ctx(ed), r);
    if (res.ok) {
      if (editing?.id === r.id) {
        editing = null;
        remDraft = null;
      }
      cheer(ed);
    }
    notice(ed, res);
  }, { icon: 'check', title: 'Mark as done', label: `Complete ${r.text}`, cls: 'icon-only' });
  const item = el(
    'li',
    { class: 'reminder-item', title: new Date(r.at).toLocaleString() },
    kind === 'own' ? done : el('span', { class: 'no-check' }),
    el('div', { class: 'what' }, el('span', { class: r.done ? 'text done' : 'text', text: r.text }), whenLine),
    el(
      'div',
      { class: 'acts' },
      button('+10 min', snooze(10), { label: 'Snooze 10 minutes' }),
      button('+1 h', snooze(60), { label: 'Snooze an hour' }),
      button('', () => {
        if (!guard()) return;
        editing = r;
        const t = r.at > now ? r.at : now + 30 * 60000;
        remDraft = { text: r.text, mode: 'on', minutes: 30, date: dateText(t), time: timeText(t), every: r.every, reask: r.reask, tries: r.tries || 1, open: false };
        ed.redraw(true);
        ed.doc.getElementById('remind-text')?.focus();
      }, { icon: 'pencil', label: 'Edit reminder', title: 'Edit reminder', cls: 'icon-only' }),
      button('', () => {
        if (!guard()) return;
        notice(ed, saveReminder(kind, ctx(ed), r, true));
      }, { icon: 'close', label: 'Remove reminder', title: 'Remove reminder', cls: 'icon-only' }),
    ),
  );
  return item;
}

function drawReminders(ed: Editor, kind: ReminderList = 'own'): void {
  if (kind !== remKind) {
    remDraft = null;
    editing = null;
    remKind = kind;
  }
  const partner = kind === 'partner';
  const heading = editing ? 'Edit reminder' : partner ? 'For my partner' : remDraft?.heading ?? 'My reminders';
  const rems = (partner ? loadSentReminders(ed.store) : loadReminders(ed.store).filter((r) => !r.done))
    .sort((a, b) => Number(a.done) - Number(b.done) || a.at - b.at);
  const sec = el('section', { class: 'group reminders' }, el('h3', { text: heading }));
  if (partner && !editing) sec.append(el('p', { class: 'lead', text: 'The time is shown on your clock. Your partner gets the reminder at the same moment.' }));
  sec.append(reminderForm(ed));
  const list = rems.length
    ? el('ul', { class: 'reminder-list' }, ...rems.map((r) => reminderRow(ed, r)))
    : el('div', { class: 'empty' }, el('strong', { text: 'All caught up' }), el('p', { text: 'Try “take a break in 20m” or “movie night tomorrow at 8pm”.' }));
  ed.panel.append(sec, el('section', { class: 'group' }, list));
  if (partner && ed.partner.paused()) lastNotice = { text: 'Resume delivery to change partner reminders.', problem: false };
}

/** Together → Reminders: the reminders set for the partner. */
export function drawPartnerReminders(ed: Editor): void {
  drawReminders(ed, 'partner');
}

async function takeDraft(ed: Editor): Promise<void> {
  const v = await takeHandoff(PLAN_DRAFT_CHANNEL);
  if (!isPlainObject(v) || typeof v['text'] !== 'string') {
    lastNotice = { text: 'Reopen the draft from your desk.', problem: true };
    ed.redraw(true);
    return;
  }
  const textValue = v['text'];
  if (v['kind'] === 'task') {
    taskDrafts.personal = { text: textValue, repeat: '', fromDesk: true };
    ed.plan = 'Tasks';
    ed.showPage('Plan');
    ed.doc.getElementById('new-task')?.focus();
    return;
  }
  const d = freshDraft(ed.clock.now());
  d.text = textValue;
  const when = v['when'];
  if (when === 'tomorrow') {
    const t = new Date(ed.clock.now());
    const at = new Date(t.getFullYear(), t.getMonth(), t.getDate() + 1, 9, 0).getTime();
    d.mode = 'on';
    d.date = dateText(at);
    d.time = timeText(at);
  } else if (typeof when === 'number' && Number.isFinite(when)) {
    d.mode = 'in';
    d.minutes = Math.round(when);
  } else if (isPlainObject(when)) {
    const w = when as Partial<ReminderDraft>;
    Object.assign(d, {
      mode: w.mode === 'on' ? 'on' : 'in',
      minutes: typeof w.minutes === 'number' ? w.minutes : d.minutes,
      date: typeof w.date === 'string' ? w.date : d.date,
      time: typeof w.time === 'string' ? w.time : d.time,
    });
  }
  remDraft = d;
  editing = null;
  remKind = 'own';
  ed.plan = 'Reminders';
  ed.showPage('Plan');
  ed.doc.getElementById('remind-text')?.focus();
}

/** The status line under the task and reminder sections, showing the last change's message. */
export function appendPlanNotice(ed: Editor): void {
  ed.panel.append(statusLine('status plan-notice'));
  showNotice(ed);
  lastNotice = null;
}

export function drawPlan(ed: Editor): void {
  ed.panel.append(
    title('Plan'),
    ed.sectionNav(PLAN_SECTIONS, ed.plan, (n) => {
      ed.plan = n;
      lastNotice = null;
      ed.showPage('Plan');
    }),
  );
  if (ed.plan === 'Tasks') drawTasks(ed);
  else drawReminders(ed, 'own');
  appendPlanNotice(ed);
  if (ed.pendingDraft) {
    ed.pendingDraft = false;
    void takeDraft(ed);
  }
}
