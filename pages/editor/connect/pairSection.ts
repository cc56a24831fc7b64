// The pairing parts of the Connect page: connection requests both ways, the
// invitation, the partner once connected, and the waiting states of a
// computer that has not been let into the pair yet.
import type { CloudDevices } from '../../cloud';
import { el } from '../../shared';
import { attrs, button, group, uid } from '../controls';
import { EMAIL } from './fields';
import { nothing, type ConnectUi } from './ui';
import type { ConnectView } from './view';

export const MSG_ENTER_PARTNER_EMAIL = 'Enter your partner’s email address.';

/** The relay lacks connection requests. */
export function updateRequired(ui: ConnectUi): HTMLElement {
  const again = button('Check again', () => ui.act(again, nothing));
  return group(
    'Cloud service update required',
    'You are signed in. Your cloud service needs the Pomu connection update before you can send or accept requests.',
    el('div', { class: 'bar' }, again),
  );
}

/** Each request sent to this account, with accept and decline. */
export function incomingRequests(view: ConnectView, devices: CloudDevices, ui: ConnectUi): HTMLElement[] {
  return view.incoming.map((r) => {
    const accept = button('Accept request', () => {
      ui.act(accept, async () => {
        ui.say('Accepted. Finishing your connection…');
        await devices.acceptConnectionRequest(r.id);
      });
    }, { cls: 'primary' });
    const decline = button('Decline', () => ui.act(decline, () => devices.dismissConnectionRequest(r.id)));
    const box = group(
      'Connection request',
      `${r.sender} wants to connect with you.`,
      el('p', { text: 'Accept only your partner’s account. This links your accounts for future sign-ins.' }),
      el('div', { class: 'bar' }, accept, decline),
    );
    box.classList.add('connection-request');
    return box;
  });
}

/** The open request of this account, or the invitation form. */
export function inviteOrOutgoing(view: ConnectView, devices: CloudDevices, ui: ConnectUi): HTMLElement {
  const out = view.outgoing;
  if (out) {
    const cancel = button('Cancel request', () => ui.act(cancel, () => devices.dismissConnectionRequest(out.id)));
    return group(
      'Request sent',
      null,
      el('p', { class: 'recipient', text: out.recipient }),
      el('p', { text: 'Waiting for your partner. Expires in seven days.' }),
      el('div', { class: 'bar' }, cancel),
    );
  }
  const id = uid('partner-email');
  const input = el('input', { id, type: 'email', maxLength: 254, autocomplete: 'off', spellcheck: false });
  const send = button('Send request', () => {
    const address = input.value.trim();
    if (!EMAIL.test(address)) {
      ui.say(MSG_ENTER_PARTNER_EMAIL, true);
      input.focus();
      return;
    }
    ui.act(send, () => devices.sendConnectionRequest(address), 'Request sent. Your partner can accept it when they sign in.');
  }, { cls: 'primary' });
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') send.click();
  });
  return group(
    'Invite your partner',
    null,
    el('label', { class: 'field', htmlFor: id }, el('span', { class: 'label', text: 'Partner’s sign-in email' }), input),
    el('div', { class: 'bar' }, send),
  );
}

export function connected(view: ConnectView, partnerName: string): HTMLElement {
  return group(
    'Connected with your partner',
    null,
    el('p', { class: 'partner', text: view.partner ?? partnerName }),
    el('p', { text: 'Your accounts stay connected. Sign in with the same account when you replace or reinstall a pet.' }),
  );
}

/** A verification code as four groups of five digits, read out group by group. */
export function codeView(code: string, label: string): HTMLElement {
  const box = el('span', { class: 'device-code' }, ...code.split(' ').map((g) => el('span', { text: g })));
  return attrs(box, { role: 'img', 'aria-label': `${label}: ${code}` });
}

/** A computer that is not in the pair yet: the request accepted here, or a further computer waiting for approval. */
export function waitingHere(view: ConnectView, ownCode: string | null, ui: ConnectUi, recovery: HTMLElement | null = null): HTMLElement {
  const check = button('Check connection', () => ui.act(check, nothing), { cls: 'primary' });
  const bar = el('div', { class: 'bar' }, check);
  if (view.step === 'finishing') {
    return group('Finishing your connection', 'Your request was accepted. Your partner’s pet will finish the encrypted connection when it is online.', bar, recovery);
  }
  const code = ownCode
    ? el(
        'div',
        { class: 'own-code' },
        el('p', { class: 'label', text: 'This computer’s verification code' }),
        codeView(ownCode, 'This computer’s verification code'),
        el('p', { class: 'code-hint', text: 'The trusted computer shows a code beside this computer’s request. Approve it only when both codes are the same.' }),
      )
    : null;
  return group('Approve this computer', 'Open Connect on a trusted computer and approve this sign-in. Your pet and shared history will then restore here.', code, bar, recovery);
}
