// Signing in to the effective service and out again: the sign-in step
// (Google, or a code sent by e-mail) and the account card once signed in.
// Where no Secret Service guards this computer's key it says so before the
// sign-in and lets the owner keep the sign-in on this computer.
import {
  LABEL_KEEP_SIGN_IN,
  MSG_KEEP_SIGN_IN_RISK,
  MSG_NO_SECRET_SERVICE,
  keepingOf,
  offersKeepChoice,
  pageSealer,
  signInWithGoogle,
  type CloudAccount,
} from '../../cloud';
import { el } from '../../shared';
import { button, group, row, switchCtl } from '../controls';
import { EMAIL, field } from './fields';
import type { ConnectUi } from './ui';

const MSG_ONLY_THIS_RUN = 'This sign-in lasts until Pomu quits.';
export const MSG_ENTER_EMAIL = 'Enter your email address.';

/** "Signed in as" with the address and "Sign out" (the page is drawn again after it). */
export function accountCard(account: CloudAccount, ui: ConnectUi): HTMLElement | null {
  const session = account.current();
  if (!session) return null;
  const signOut = button('Sign out', () =>
    ui.act(signOut, () => account.signOut(), 'Signed out.'),
  );
  const lines = keepingOf(session.refresh) === 'run' ? el('p', { class: 'lead', text: MSG_ONLY_THIS_RUN }) : null;
  const card = group('Signed in as', session.email || session.user, lines, el('div', { class: 'bar' }, signOut));
  return card;
}

function emailCode(account: CloudAccount, ui: ConnectUi): HTMLElement {
  const send = button('Email me a code', () => {
    const address = email.input.value.trim();
    if (!EMAIL.test(address)) {
      ui.say(MSG_ENTER_EMAIL, true);
      email.input.focus();
      return;
    }
    ui.act(send, async () => {
      await account.requestEmailCode(address);
      sent = address;
      second.hidden = false;
      code.input.focus();
    }, 'Check your email for a sign-in code.', false);
  });
  const email = field('Email address', { type: 'email', max: 254, enter: send });
  let sent = '';
  const signIn = button('Sign in with code', () => {
    const typed = code.input.value.trim();
    if (!typed) {
      code.input.focus();
      return;
    }
    ui.act(signIn, () => account.signInWithEmailCode(sent || email.input.value, typed));
  }, { cls: 'primary' });
  const code = field('Email sign-in code', { max: 10, enter: signIn });
  code.input.inputMode = 'numeric';
  code.input.autocomplete = 'one-time-code';
  const second = el('div', { class: 'code-row' }, code.node, el('div', { class: 'bar' }, signIn));
  second.hidden = true;
  return el(
    'details',
    { class: 'fold', id: 'email-sign-in' },
    el('summary', { text: 'Use an email code instead' }),
    email.node,
    el('div', { class: 'bar' }, send),
    second,
  );
}

/** The sign-in step (the page is drawn again once signed in). */
export async function signInStep(account: CloudAccount, ui: ConnectUi): Promise<HTMLElement> {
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
    ui.act(google, async () => {
      ui.say('Finish signing in in your browser.');
      await signInWithGoogle(account);
    });
  }, { id: 'sign-in-google', cls: 'primary' });
  const box = group(
    'Sign in to Pomu',
    'Each of you uses your own account. Your connection stays with those two accounts.',
    ...notice,
    el('div', { class: 'bar' }, google),
    emailCode(account, ui),
  );
  box.id = 'sign-in';
  return box;
}
