// The authenticator check in front of actions the relay takes only after a
// recent one (revoking a computer, ending the pairing): a check less than
// eight minutes old lets the action run; otherwise, or when the relay asks
// again, the panel takes a six-digit code first and then runs the action.
import { enrolAuthenticator, isCloudError, verifiedAuthenticator, verifyAuthenticator, type CloudAccount, type Enrolment } from '../../cloud';
import { el, type Clock } from '../../shared';
import { attrs, button, statusLine, uid } from '../controls';
import { CANCELLED } from './ui';
import { cloudErrorText } from './cloudMessages';

export const RECENT_MFA_MS = 8 * 60_000;
export const MSG_NO_AUTHENTICATOR = 'This account has no Pomu authenticator. Use a trusted computer or an exported backup.';
export const MSG_SIX_DIGITS = 'Enter the six digits from your authenticator.';
const MSG_SCAN = 'Scan this QR code with your authenticator app, then enter its six-digit code below.';
const MSG_SETUP_KEY_ONLY = 'Add Pomu to your authenticator app using the setup key, then enter its six-digit code below.';

export interface GateOptions {
  account: CloudAccount;
  clock: Clock;
  /** Where the panel is drawn (it replaces what the box holds while open). */
  box: HTMLElement;
  /** Enrol a new authenticator when the account has none. */
  enrol: boolean;
}

/** Runs `action` behind the check; rejects with `CANCELLED` when the owner cancels the panel. */
export async function withAuthenticator<T>(o: GateOptions, action: () => Promise<T>): Promise<T> {
  const mfa = o.account.current()?.mfa ?? 0;
  if (mfa > o.clock.now() - RECENT_MFA_MS) {
    try {
      return await action();
    } catch (e) {
      if (!isCloudError(e, 'recent_mfa_required')) throw e;
    }
  }
  await authenticatorPanel(o);
  return action();
}

/** Whether an authenticator panel is open on the page (the page's refresh waits then). */
export function panelOpen(root: ParentNode): boolean {
  return root.querySelector('.auth-panel') !== null;
}

async function factor(o: GateOptions): Promise<Enrolment | null> {
  if (o.enrol) return enrolAuthenticator(o.account);
  const id = await verifiedAuthenticator(o.account);
  return id ? { id } : null;
}

/** The panel; resolves once a code was verified, rejects with `CANCELLED` on "Cancel". */
async function authenticatorPanel(o: GateOptions): Promise<void> {
  const enrolment = await factor(o);
  const kept = [...o.box.childNodes];
  const panel = el('div', { class: 'auth-panel' });
  o.box.replaceChildren(panel);
  return new Promise<void>((resolve, reject) => {
    const close = () => o.box.replaceChildren(...kept);
    const cancel = button('Cancel', () => {
      close();
      reject(CANCELLED);
    });
    if (!enrolment) {
      panel.append(el('p', { text: MSG_NO_AUTHENTICATOR }), el('div', { class: 'bar' }, cancel));
      return;
    }
    const status = statusLine();
    const id = uid('auth-code');
    const input = el('input', { id, type: 'text', inputMode: 'numeric', maxLength: 6, autocomplete: 'one-time-code', spellcheck: false });
    attrs(input, { pattern: '[0-9]*' });
    const verify = button('Verify', () => {
      const code = input.value.trim();
      if (!/^\d{6}$/.test(code)) {
        status.textContent = MSG_SIX_DIGITS;
        return;
      }
      verify.disabled = true;
      status.textContent = '';
      verifyAuthenticator(o.account, enrolment.id, code).then(
        () => {
          close();
          resolve();
        },
        (e: unknown) => {
          verify.disabled = false;
          status.textContent = cloudErrorText(e);
        },
      );
    }, { cls: 'primary' });
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') verify.click();
    });
    panel.append(
      ...(enrolment.secret !== undefined ? newFactor(enrolment.secret, enrolment.qr ?? null) : []),
      el('label', { class: 'field', htmlFor: id }, el('span', { class: 'label', text: 'Authenticator code' }), input),
      el('div', { class: 'bar' }, verify, cancel),
      status,
    );
    input.focus();
  });
}

/** What a new authenticator needs: the QR picture, or the setup key to type. */
function newFactor(secret: string, qr: string | null): HTMLElement[] {
  const lead = el('p', { text: qr ? MSG_SCAN : MSG_SETUP_KEY_ONLY });
  const key = el('input', { type: 'text', readOnly: true, value: secret, spellcheck: false });
  attrs(key, { 'aria-label': 'Authenticator setup key' });
  const fold = el(
    'details',
    { class: 'setup-key', open: !qr },
    el('summary', { text: 'Enter a setup key instead' }),
    el('p', { text: 'Add an entry named Pomu in your authenticator, paste this key, and choose Time based.' }),
    key,
  );
  if (!qr) return [lead, fold];
  const picture = el('img', { class: 'auth-qr', width: 192, height: 192, alt: 'QR code for adding Pomu to your authenticator app' });
  picture.addEventListener('error', () => {
    picture.remove();
    lead.textContent = MSG_SETUP_KEY_ONLY;
    fold.open = true;
  });
  // The picture is the account service's own SVG, checked and carried as a data address.
  picture.src = qr;
  return [picture, lead, fold];
}
