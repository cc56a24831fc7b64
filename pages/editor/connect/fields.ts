// The Connect page's text fields: single-line inputs that neither spell
// check nor autofill what the owner types, each with its visible label.
import { el } from '../../shared';
import { uid } from '../controls';

export interface FieldOptions {
  max: number;
  type?: 'text' | 'email' | 'password';
  placeholder?: string;
  value?: string;
  readOnly?: boolean;
  /** The key that Enter presses. */
  enter?: HTMLButtonElement;
}

export interface Field {
  node: HTMLElement;
  input: HTMLInputElement;
}

export function field(label: string, o: FieldOptions): Field {
  const id = uid('f');
  const input = el('input', {
    id,
    type: o.type ?? 'text',
    maxLength: o.max,
    placeholder: o.placeholder ?? '',
    autocomplete: 'off',
    spellcheck: false,
    readOnly: o.readOnly === true,
  });
  input.value = o.value ?? '';
  if (o.enter) {
    const enter = o.enter;
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') enter.click();
    });
  }
  return { node: el('label', { class: 'field', htmlFor: id }, el('span', { class: 'label', text: label }), input), input };
}

/** A read-only code shown once for the owner to save (it is never stored), wrapped so all of it is in sight. */
export function shownCode(label: string, code: string): HTMLElement {
  const id = uid('code');
  const box = el('textarea', { id, class: 'code', readOnly: true, rows: 2, spellcheck: false });
  box.value = code;
  box.addEventListener('focus', () => box.select());
  return el('label', { class: 'field', htmlFor: id }, el('span', { class: 'label', text: label }), box);
}

export const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
