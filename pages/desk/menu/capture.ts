// The menu's task and reminder pages: a line to type, for a reminder the
// time picker (in so many minutes, or on a date and time, and quick times)
// that follows the time phrase typed, and the way on to the editor's Plan.
import {
  el, freshPick, localDateText, offerHandoff, parseTimePhrase, pickChoice, pickFromPlan, PICK_MINUTES_MAX, PLAN_DRAFT_CHANNEL,
  pressedQuick, QUICK_TIMES, quickPick, switchPick, timeLabel, withoutPhrase, type IconName, type TimePick,
} from '../../shared';
import { btn } from './button';
import type { MenuKit } from './sections';

export function captureForm(k: MenuKit, kind: 'task' | 'reminder'): { body: HTMLElement; input: HTMLInputElement } {
  const task = kind === 'task';
  const input = el('input', {
    type: 'text', required: true, maxlength: task ? '100' : '160', placeholder: task ? 'What needs doing?' : 'Take a break in 15m',
    'aria-label': task ? 'Personal task' : 'Personal reminder', autocomplete: 'off',
  });
  const status = el('div', { class: 'capture-status', role: 'status' }, task ? 'Only on your list' : '');
  const problem = (text: string) => {
    status.textContent = text;
    status.classList.add('problem');
  };
  let pick: TimePick = freshPick(k.d.now());
  let picker: HTMLElement | null = null;
  let refresh: (fields?: boolean) => void = () => {};
  if (!task) {
    const modeBtn = (label: string, mode: TimePick['mode']) =>
      btn(label, null, () => {
        input.value = withoutPhrase(input.value, pick, k.d.now());
        pick = switchPick(pick, mode, k.d.now());
        refresh();
      }, { class: 'mode', 'aria-pressed': 'false', 'data-mode': mode });
    const inBtn = modeBtn('In', 'in');
    const onBtn = modeBtn('On', 'on');
    const mins = el('input', { type: 'number', min: '1', max: String(PICK_MINUTES_MAX), step: '1', 'aria-label': 'minutes from now', class: 'mins' });
    const date = el('input', { type: 'date', min: localDateText(k.d.now()), max: '9999-12-31', 'aria-label': 'Reminder date', class: 'date' });
    const time = el('input', { type: 'time', 'aria-label': 'time of day', class: 'time' });
    const inBox = el('span', { class: 'in-box' }, mins, el('span', null, 'minutes from now'));
    const onBox = el('span', { class: 'on-box' }, date, time);
    const quickRow = el('div', { class: 'quick', role: 'group', 'aria-label': 'Quick times' });
    for (const [label, v] of QUICK_TIMES) {
      quickRow.append(btn(label, null, () => {
        input.value = withoutPhrase(input.value, pick, k.d.now());
        pick = quickPick(pick, v, k.d.now());
        refresh();
        input.focus();
      }, { 'data-v': String(v), 'aria-pressed': 'false' }));
    }
    mins.addEventListener('input', () => {
      pick = { ...pick, minutes: Math.trunc(Number(mins.value)) };
      refresh(false);
    });
    date.addEventListener('change', () => {
      pick = { ...pick, date: date.value };
      refresh(false);
    });
    time.addEventListener('change', () => {
      pick = { ...pick, time: time.value };
      refresh(false);
    });
    picker = el('div', { class: 'picker' }, el('div', { class: 'modes' }, inBtn, onBtn), inBox, onBox, status, quickRow);
    refresh = (fields = true) => {
      inBtn.setAttribute('aria-pressed', String(pick.mode === 'in'));
      onBtn.setAttribute('aria-pressed', String(pick.mode === 'on'));
      inBox.hidden = pick.mode !== 'in';
      onBox.hidden = pick.mode !== 'on';
      // A field being typed in keeps what it shows.
      if (fields) {
        mins.value = String(pick.minutes);
        date.value = pick.date;
        time.value = pick.time;
      }
      const p = parseTimePhrase(input.value, pickChoice(pick), k.d.now());
      status.classList.toggle('problem', 'error' in p);
      status.textContent = 'error' in p ? p.error : timeLabel(p.at, k.d.now());
      const pressed = String(pressedQuick(pick, k.d.now()));
      for (const b of quickRow.children) b.setAttribute('aria-pressed', String((b as HTMLElement).dataset['v'] === pressed));
    };
    input.addEventListener('input', () => {
      pick = pickFromPlan(pick, parseTimePhrase(input.value, pickChoice(pick), k.d.now()));
      refresh();
    });
    refresh();
  }
  const form = el('form', { class: 'capture' }, input, task ? status : picker,
    el('button', { type: 'submit', class: 'add' }, task ? 'Add task' : 'Add reminder'));
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const out = task ? k.d.plan.addTask(input.value) : k.d.plan.addReminder(input.value, pickChoice(pick));
    if ('error' in out) {
      problem(out.error);
      if (!('timeError' in out)) input.focus();
      return;
    }
    k.close();
    k.d.saved(out.message);
  });
  const openPlan = btn('Open Plan', 'clock' as IconName, () => {
    const text = input.value.trim();
    const untouched = text === '' && (task || (pick.mode === 'in' && pick.minutes === 30));
    let route: string = kind;
    if (!untouched && offerHandoff(PLAN_DRAFT_CHANNEL, { kind, text, when: task ? 30 : { ...pick } })) route = 'plan-draft';
    k.close();
    k.d.editor(route);
  }, { role: 'menuitem' });
  return { body: el('div', { class: 'capture-page' }, form, openPlan), input };
}
