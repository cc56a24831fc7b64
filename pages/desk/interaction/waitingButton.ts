// The waiting button's DOM (`#waiting`): its icon and label for what waits,
// where it stands, and focusing the reply box from it.
import { icon } from '../../shared';
import type { WaitingDeps } from './waiting';

export function waitingButton(doc: Document, button: HTMLElement | null): WaitingDeps['button'] {
  if (!button) return null;
  let buttonKind = '';
  return {
    show(kind, left, bottom) {
      if (kind !== buttonKind) {
        buttonKind = kind;
        const label = kind === 'notes' ? 'Something is waiting' : 'Reminder due';
        button.replaceChildren(icon(kind));
        button.title = label;
        button.setAttribute('aria-label', label);
      }
      button.style.left = `${left}px`;
      button.style.bottom = `${bottom}px`;
      button.hidden = false;
    },
    hide() {
      button.hidden = true;
    },
    focusReply() {
      const input = doc.querySelector<HTMLInputElement>('#reply input');
      input?.focus();
      return input !== null;
    },
  };
}
