// The menu's buttons: a label after an optional icon, whose click runs its
// action and goes no further into the page.
import { el, icon, type IconName } from '../../shared';

export const SEND_FAILED = 'Couldn’t send. Check Together and try again.';

export const btn = (label: string, iconName: IconName | null, run: () => void, attrs: Record<string, string> = {}) => {
  const b = el('button', { type: 'button', ...attrs }, iconName ? icon(iconName) : null, el('span', null, label));
  b.addEventListener('click', (e) => {
    e.stopPropagation();
    run();
  });
  return b;
};
