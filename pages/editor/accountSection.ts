// The Connect page's account section: signing in to the effective service
// and out again. Where no Secret Service guards this computer's key it says
// so before the sign-in and lets the owner keep the sign-in on this computer.
import {
  LABEL_KEEP_SIGN_IN,
  MSG_KEEP_SIGN_IN_RISK,
  MSG_NO_SECRET_SERVICE,
  keepingOf,
  offersKeepChoice,
  pageAccount,
  pageSealer,
  signInWithGoogle,
} from '../cloud';
import { el } from '../shared';
import { cloudErrorText } from './connect/cloudMessages';
import { button, group, row, statusLine, switchCtl } from './controls';

const MSG_ONLY_THIS_RUN = 'This sign-in lasts until Pomu quits.';

const errorText = cloudErrorText;

/** Draws the section into `box`; `redraw` draws the page again after a sign-in or sign-out. */
export async function drawAccountSection(box: HTMLElement, redraw: () => void): Promise<void> {
  const account = pageAccount();
  if (!account.service.settings) return;
  const status = statusLine();
  const session = account.current();
  if (session) {
    const signOut = button('Sign out', () => {
      signOut.disabled = true;
      account.signOut().then(redraw, (e: unknown) => {
        signOut.disabled = false;
        status.textContent = errorText(e);
      });
    });
    const lines = keepingOf(session.refresh) === 'run' ? el('p', { class: 'lead', text: MSG_ONLY_THIS_RUN }) : null;
    box.append(group('Signed in as', session.email || session.user, lines, el('div', { class: 'bar' }, signOut), status));
    return;
  }

  const offer = await offersKeepChoice(pageSealer());
  account.keepSignInHere = false;
  const notice = offer
    ? [
        el('p', { class: 'sign-in-notice', id: 'sign-in-notice', text: MSG_NO_SECRET_SERVICE }),
        row(LABEL_KEEP_SIGN_IN, MSG_KEEP_SIGN_IN_RISK, (nameId) =>
          switchCtl(LABEL_KEEP_SIGN_IN, () => account.keepSignInHere, (on) => (account.keepSignInHere = on), nameId),
        ),
      ]
    : [];
  const google = button('Continue with Google', () => {
    google.disabled = true;
    status.textContent = 'Finish signing in in your browser.';
    signInWithGoogle(account).then(redraw, (e: unknown) => {
      google.disabled = false;
      status.textContent = errorText(e);
    });
  }, { id: 'sign-in-google', cls: 'primary' });
  box.append(
    group(
      'Sign in to Pomu',
      'Each of you uses your own account. Your connection stays with those two accounts.',
      ...notice,
      el('div', { class: 'bar' }, google),
      status,
    ),
  );
}
