// Protecting the pair: one recovery code for the pair, shown once and set at
// the relay behind the authenticator check, and the owner's own
// authenticator; and using that code on a computer no trusted one can
// approve. A code on the page lives only in its field: nothing keeps it.
import { makeRecoveryCode, recoverWithCode, setPairRecoveryCode, type CloudAccount, type CloudDevices } from '../../cloud';
import { el, type Clock } from '../../shared';
import { button, group } from '../controls';
import { withAuthenticator } from './authGate';
import { field, shownCode } from './fields';
import type { ConnectUi } from './ui';

export interface ProtectContext {
  account: CloudAccount;
  devices: CloudDevices;
  clock: Clock;
  ui: ConnectUi;
  /** The pair has a recovery code at the relay. */
  recovery: boolean;
  /** "Do this later": the page moves on to the Backup step. */
  later: () => void;
}

export const MSG_ENTER_PAIR_CODE = 'Enter your saved pair recovery code.';

/** The "Protect your backup" section. */
export function protectSection(c: ProtectContext): HTMLElement {
  const gate = el('div', { class: 'gate' });
  const later = button('Do this later', () => c.later(), { cls: 'quiet' });
  const create = (label: string, primary: boolean) =>
    button(label, () => showNewCode(c, bar, gate), primary ? { cls: 'primary' } : {});
  let bar: HTMLElement;
  let lead: string;
  if (c.recovery) {
    lead = 'The pair already has a recovery code. Verify an authenticator on your own account so you can use it.';
    const own = button('Set up my authenticator', () =>
      c.ui.act(own, () => withAuthenticator({ account: c.account, clock: c.clock, box: gate, enrol: true }, async () => undefined), 'Your authenticator is verified.'),
    { cls: 'primary' });
    bar = el('div', { class: 'bar' }, own, create('Replace recovery code', false), later);
  } else {
    lead = 'Save one recovery code for the pair and verify your authenticator. You’ll need both if no trusted computer is available.';
    bar = el('div', { class: 'bar' }, create('Create recovery code', true), later);
  }
  const box = group('Protect your backup', lead, bar, gate);
  box.id = 'protect';
  return box;
}

/** The new code in place of the section's buttons, until it is activated or cancelled. */
function showNewCode(c: ProtectContext, bar: HTMLElement, gate: HTMLElement): void {
  const code = makeRecoveryCode();
  const activate = button('Activate saved code', () =>
    c.ui.act(activate, () => withAuthenticator({ account: c.account, clock: c.clock, box: gate, enrol: true }, () => setPairRecoveryCode(c.devices, code)), 'Pair recovery is active.'),
  { cls: 'primary' });
  const cancel = button('Cancel', () => {
    panel.replaceWith(bar);
    gate.replaceChildren();
  });
  const panel = el(
    'div',
    { class: 'new-code', 'data-hold': '' },
    el('p', { text: 'Save this pair recovery code somewhere you can reach if both computers are lost.' }),
    shownCode('Pair recovery code', code),
    el('div', { class: 'bar' }, activate, cancel),
  );
  bar.replaceWith(panel);
  activate.focus();
}

export interface RecoverContext {
  account: CloudAccount;
  devices: CloudDevices;
  clock: Clock;
  ui: ConnectUi;
  /** Restores the pet once the pair is open here (whether a snapshot was applied). */
  restore: () => Promise<unknown>;
}

/** "Use your emergency recovery code": a section while restoring from the cloud, a fold-out otherwise. */
export function emergencyRecovery(c: RecoverContext, asSection: boolean): HTMLElement {
  const gate = el('div', { class: 'gate' });
  const unlock = button('Unlock backup', () => {
    const code = input.input.value;
    if (!code.trim()) {
      c.ui.say(MSG_ENTER_PAIR_CODE, true);
      input.input.focus();
      return;
    }
    c.ui.act(unlock, async () => {
      // Only an authenticator the account verified before can stand in for a trusted computer.
      await withAuthenticator({ account: c.account, clock: c.clock, box: gate, enrol: false }, () => recoverWithCode(c.devices, code));
      input.input.value = '';
      await c.restore();
    });
  }, { cls: 'primary' });
  const input = field('Pair recovery code', { type: 'password', max: 200, enter: unlock });
  input.input.dataset['hold'] = '';
  const lead = 'Use your saved pair recovery code and verify your authenticator.';
  const parts = [input.node, el('div', { class: 'bar' }, unlock), gate];
  if (asSection) {
    const box = group('Use your emergency recovery code', lead, ...parts);
    box.id = 'emergency-recovery';
    return box;
  }
  return el('details', { class: 'group fold', id: 'emergency-recovery' }, el('summary', { text: 'Use your emergency recovery code' }), el('p', { class: 'lead', text: lead }), ...parts);
}
