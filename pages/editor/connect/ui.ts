// The Connect page's common parts: the status line, action buttons that
// disable themselves while their action runs and show its error, and the
// confirm bar of dangerous actions.
import { el } from '../../shared';
import { button } from '../controls';
import { cloudErrorText } from './cloudMessages';

export interface ConnectUi {
  readonly status: HTMLElement;
  /** Shows `text` in the status line, marked as a problem when `problem`. */
  say(text: string, problem?: boolean): void;
  /** Shows the text of a failure (nothing for one the owner called off). */
  fail(e: unknown): void;
  /**
   * Runs `work` for the button `from`: disabled while it runs, `done` in the
   * status line afterwards and the page drawn again (unless `redraw` is
   * false: the button is enabled again); a failure shows its text.
   */
  act(from: HTMLButtonElement, work: () => Promise<unknown>, done?: string, redraw?: boolean): void;
}

/** The page's common parts over its status line; `redraw` draws the page again from the relay's status. */
export function connectUi(status: HTMLElement, redraw: () => Promise<void>): ConnectUi {
  const say = (text: string, problem = false) => {
    status.textContent = text;
    status.classList.toggle('problem', problem);
  };
  const fail = (e: unknown) => {
    if (e !== CANCELLED) say(cloudErrorText(e), true);
  };
  return {
    status,
    say,
    fail,
    act(from, work, done, again = true) {
      from.disabled = true;
      say('');
      work().then(
        async () => {
          if (done) say(done);
          if (again) await redraw();
          else from.disabled = false;
        },
        (e: unknown) => {
          from.disabled = false;
          fail(e);
        },
      );
    },
  };
}

/** The work of a button that only asks the relay again (the page is drawn again after any action). */
export const nothing = (): Promise<void> => Promise.resolve();

/** Thrown by a step the owner called off (a cancelled authenticator check): nothing to report. */
export const CANCELLED = Symbol('cancelled');

/**
 * A confirm bar in place of `bar`: `text`, the action `label` (red when
 * `danger`) and "Cancel", which brings the bar back.
 */
export function confirmBar(bar: HTMLElement, text: string | null, label: string, danger: boolean, ui: ConnectUi, work: () => Promise<unknown>, done?: string): void {
  const cancel = button('Cancel', () => confirm.replaceWith(bar));
  const go = button(label, () => ui.act(go, work, done), { cls: danger ? 'danger' : 'primary' });
  const confirm = el('div', { class: 'confirm-bar' }, text ? el('p', { text }) : null, el('div', { class: 'bar' }, go, cancel));
  bar.replaceWith(confirm);
  go.focus();
}
