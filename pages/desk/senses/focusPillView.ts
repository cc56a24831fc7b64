// Writes the focus pill into `#timer` (a span for the text; the `i` bar is
// drawn from `--done` by the style sheet), touching the DOM only when
// something it shows changed.
import type { FocusPillModel } from './focusPill';

export interface FocusPillView {
  /** Shows the model, or hides the pill for null; `place` is asked once the text is in (it measures). */
  update(model: FocusPillModel | null, place: (width: number) => { left: number; bottom: number }): void;
}

export function focusPillView(el: HTMLElement): FocusPillView {
  const span = el.querySelector('span');
  let shown = '';
  let at = '';
  return {
    update(model, place) {
      if (!model) {
        if (!el.hidden) el.hidden = true;
        shown = at = '';
        return;
      }
      if (el.hidden) el.hidden = false;
      const key = `${model.text}|${model.rest}|${model.done}`;
      if (key !== shown) {
        shown = key;
        if (span) span.textContent = model.text;
        el.classList.toggle('rest', model.rest);
        el.style.setProperty('--done', model.done);
      }
      const p = place(el.offsetWidth);
      const where = `${p.left}|${p.bottom}`;
      if (where === at) return;
      at = where;
      el.style.left = `${p.left}px`;
      el.style.bottom = `${p.bottom}px`;
    },
  };
}
