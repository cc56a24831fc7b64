// The common controls every settings section is built from: groups, rows,
// ranges, switches, segmented controls, selection lists, text fields and
// colour pickers. Each control that changes the configuration calls `changed`.
import { el, icon, type ElChild, type IconName } from '../shared';

let nextId = 0;
/** A page-unique id for tying a visible label to its control. */
export function uid(prefix: string): string {
  return `${prefix}-${++nextId}`;
}

/** Sets ARIA and other plain attributes (null removes). */
export function attrs<T extends Element>(node: T, values: Record<string, string | boolean | number | null>): T {
  for (const [k, v] of Object.entries(values)) {
    if (v === null || v === false) node.removeAttribute(k);
    else node.setAttribute(k, v === true ? 'true' : String(v));
  }
  return node;
}

export function button(text: ElChild | readonly ElChild[], onClick: (e: MouseEvent) => void, opts: { cls?: string; icon?: IconName; label?: string; title?: string; id?: string } = {}): HTMLButtonElement {
  const b = el('button', { type: 'button', class: opts.cls ?? null, id: opts.id ?? null, title: opts.title ?? null }, opts.icon ? icon(opts.icon) : null, text);
  if (opts.label) attrs(b, { 'aria-label': opts.label });
  b.addEventListener('click', onClick);
  return b;
}

/** A "group" section: heading, optional paragraph and a "rows" box. */
export function group(title: string, para: string | null, ...rows: (ElChild | readonly ElChild[])[]): HTMLElement {
  const id = uid('g');
  const s = el('section', { class: 'group' }, el('h3', { id, text: title }), para ? el('p', { class: 'lead', text: para }) : null, el('div', { class: 'rows' }, ...rows));
  attrs(s, { 'aria-labelledby': id });
  return s;
}

export interface RowParts {
  node: HTMLElement;
  /** Id of the visible name, for labelling the control. */
  nameId: string;
}

/** A "row": the name with an optional description, and the control box. */
export function row(name: string, desc: string | null, build: (nameId: string, accessible: string) => ElChild | readonly ElChild[], opts: { wide?: boolean } = {}): HTMLElement {
  const nameId = uid('n');
  const node = el(
    'div',
    { class: 'row' },
    el('div', { class: 'name' }, el('span', { id: nameId, text: name }), desc ? el('small', { text: desc }) : null),
    el('div', { class: opts.wide ? 'ctl wide' : 'ctl' }, build(nameId, name)),
  );
  return node;
}

export interface RangeSpec {
  min: number;
  max: number;
  step: number;
  get(): number;
  set(v: number): void;
  format(v: number): string;
}

/** A "range" box: the input and its value text, which is also its spoken value. */
export function range(spec: RangeSpec, nameId: string, accessible: string): HTMLElement {
  const val = el('span', { class: 'val', text: spec.format(spec.get()) });
  const input = el('input', { type: 'range', min: String(spec.min), max: String(spec.max), step: String(spec.step) });
  input.value = String(spec.get());
  attrs(input, { 'aria-labelledby': nameId, 'aria-label': accessible, 'aria-valuetext': spec.format(spec.get()) });
  input.addEventListener('input', () => {
    const v = Number(input.value);
    spec.set(v);
    val.textContent = spec.format(v);
    attrs(input, { 'aria-valuetext': val.textContent });
  });
  return el('div', { class: 'range' }, input, val);
}

/** A "switch": a checkbox of role switch. */
export function switchCtl(label: string, get: () => boolean, set: (on: boolean) => void, nameId?: string): HTMLElement {
  const input = el('input', { type: 'checkbox' });
  input.checked = get();
  attrs(input, { role: 'switch', 'aria-label': label });
  if (nameId) attrs(input, { 'aria-labelledby': nameId });
  input.addEventListener('change', () => set(input.checked));
  return el('label', { class: 'switch' }, input, el('span', { class: 'knob' }));
}

export interface SegOption<T extends string> {
  value: T;
  label: string;
}

/** A "seg" group of buttons, the current one pressed. */
export function seg<T extends string>(label: string, options: readonly SegOption<T>[], get: () => T, set: (v: T) => void): HTMLElement {
  const box = el('div', { class: 'seg' });
  attrs(box, { role: 'group', 'aria-label': label });
  const mark = () => {
    for (const b of box.querySelectorAll('button')) attrs(b, { 'aria-pressed': b.dataset['value'] === get() ? 'true' : 'false' });
  };
  for (const o of options) {
    const b = button(o.label, () => {
      set(o.value);
      mark();
    });
    b.dataset['value'] = o.value;
    box.append(b);
  }
  mark();
  return box;
}

/** A labelled selection list; the label is visible above the list. */
export function select(label: string, options: readonly SegOption<string>[], value: string, onChange: (v: string) => void, opts: { cls?: string; id?: string; hideLabel?: boolean } = {}): HTMLElement {
  const id = opts.id ?? uid('s');
  const s = el('select', { id });
  for (const o of options) s.append(el('option', { value: o.value, text: o.label }));
  s.value = value;
  s.addEventListener('change', () => onChange(s.value));
  return el('label', { class: opts.cls ?? 'field', htmlFor: id }, el('span', { class: opts.hideLabel ? 'visually-hidden' : 'label', text: label }), s);
}

/** A full-width text input of a maximum length, labelled by its field name. */
export function textField(label: string, max: number, get: () => string, set: (v: string) => void, opts: { placeholder?: string; id?: string; hideLabel?: boolean } = {}): HTMLElement {
  const id = opts.id ?? uid('t');
  const input = el('input', { type: 'text', id, maxLength: max, placeholder: opts.placeholder ?? '', autocomplete: 'off' });
  input.value = get();
  input.addEventListener('input', () => set(input.value));
  return el('label', { class: 'field', htmlFor: id }, el('span', { class: opts.hideLabel ? 'visually-hidden' : 'label', text: label }), input);
}

/** A colour input inside a label with the colour's name. */
export function colour(label: string, get: () => string, set: (v: string) => void): HTMLElement {
  const input = el('input', { type: 'color' });
  input.value = get();
  input.addEventListener('input', () => set(input.value.toLowerCase()));
  return el('label', { class: 'colour' }, input, el('span', { text: label }));
}

/** A page title heading. */
export function title(text: string): HTMLElement {
  return el('h2', { class: 'page-title', text });
}

/** Capital first letter: "girl" → "Girl". */
export function cap(s: string): string {
  return s ? s[0]!.toUpperCase() + s.slice(1) : s;
}

/** A status line of role status. */
export function statusLine(cls = 'status'): HTMLElement {
  return attrs(el('p', { class: cls }), { role: 'status' });
}
