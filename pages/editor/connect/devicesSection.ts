// The computers of the pair on the Connect page: this account's computers
// waiting for approval, each with its verification code for the owner to
// compare with the one the computer itself shows; the trusted computers,
// with revoking for this account's others; and ending the pairing.
import type { CloudAccount, CloudDevices, DeviceView } from '../../cloud';
import { el, type Clock } from '../../shared';
import { button, group } from '../controls';
import { withAuthenticator } from './authGate';
import { confirmBar, type ConnectUi } from './ui';
import type { ConnectView } from './view';
import { codeView } from './pairSection';

export interface DevicesContext {
  devices: CloudDevices;
  account: CloudAccount;
  clock: Clock;
  ui: ConnectUi;
  partnerName: string;
  /** The partner's and this account's addresses by account id. */
  emails: ReadonlyMap<string, string>;
}

export function requestDate(ms: number): string {
  return new Date(ms).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
}

function whose(d: DeviceView, c: DevicesContext): string {
  return c.emails.get(d.account) || c.partnerName;
}

/** This account's computers waiting for approval; approving asks the owner to confirm that the codes match. */
export function computerApproval(view: ConnectView, c: DevicesContext): HTMLElement | null {
  if (view.waiting.length === 0) return null;
  const items = view.waiting.map((d) => {
    const approve = button('Approve computer', () =>
      confirmBar(
        bar,
        `Does the new computer show ${d.code}? Approve it only when both codes are the same.`,
        'Codes match, approve',
        false,
        c.ui,
        () => c.devices.approveDevice(d.id, d.code),
        'Computer approved.',
      ),
    { cls: 'primary' });
    const bar = el('div', { class: 'bar' }, approve);
    return el(
      'li',
      { class: 'device waiting', 'data-device': d.id },
      el('span', { class: 'who', text: `${whose(d, c)} · ${requestDate(d.created)}` }),
      codeView(d.code, 'Verification code'),
      bar,
    );
  });
  const box = group(
    'Computer approval',
    'A signed-in account in your connection is requesting access. Approve only a computer you or your partner just signed in on.',
    el('ul', { class: 'devices' }, ...items),
  );
  box.id = 'computer-approval';
  return box;
}

/** What the archive adds to "Manage backup and computers" once it is open here. */
export interface ManageExtras {
  conflict: HTMLElement | null;
  history: HTMLElement | null;
  deleteArchive: HTMLElement | null;
}

const NO_EXTRAS: ManageExtras = { conflict: null, history: null, deleteArchive: null };

/** "Manage backup and computers": a backup conflict, the trusted computers, the shared history, ending the pairing and deleting the archive. */
export function manage(view: ConnectView, c: DevicesContext, extras: ManageExtras = NO_EXTRAS): HTMLElement {
  const gate = (box: HTMLElement) => ({ account: c.account, clock: c.clock, box, enrol: true });
  const items = view.trusted.map((d) => {
    const name = d.thisDevice ? 'This computer' : `${whose(d, c)} · ${requestDate(d.created)}`;
    const li = el('li', { class: 'device trusted', 'data-device': d.id }, el('span', { class: 'who', text: name }), codeView(d.code, 'Verification code'));
    if (d.ownAccount && !d.thisDevice) {
      const check = el('div', { class: 'gate' });
      const revoke = button('Revoke computer', () =>
        confirmBar(bar, 'This computer loses access to your shared history and pet backups.', 'Revoke computer', true, c.ui, () =>
          withAuthenticator(gate(check), () => c.devices.revokeDevice(d.id)), 'Computer revoked.'),
      );
      const bar = el('div', { class: 'bar' }, revoke);
      li.append(bar, check);
    }
    return li;
  });
  const parts: HTMLElement[] = [el('h4', { text: 'Trusted computers' }), el('ul', { class: 'devices' }, ...items)];
  if (extras.conflict) parts.unshift(extras.conflict);
  if (extras.history) parts.push(extras.history);
  if (view.canLeave) {
    const check = el('div', { class: 'gate' });
    const end = button('End pairing', () =>
      confirmBar(bar, null, 'End pairing and delete shared archive', true, c.ui, () =>
        withAuthenticator(gate(check), () => c.devices.endPairing()), 'Pairing ended. Your local pet is still here.'),
    { cls: 'danger' });
    const bar = el('div', { class: 'bar' }, end);
    const leaving = el(
      'div',
      { class: 'end-pairing' },
      el('h4', { text: 'End pairing' }),
      el('p', {
        text: 'This ends the connection for both accounts and deletes the shared cloud history and cloud backups. Your local pets, Memory Jars, and personal plans stay on your devices. Export a backup first if you want to keep your shared history.',
      }),
      bar,
      check,
    );
    parts.push(leaving);
  }
  if (extras.deleteArchive) parts.push(extras.deleteArchive);
  return el('details', { class: 'group fold', id: 'manage' }, el('summary', { text: 'Manage backup and computers' }), ...parts);
}
