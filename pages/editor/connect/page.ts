// The editor's Connect page: the account, then the pairing and the pair's
// computers as the relay's status and this computer's profile call for.
// While idle it asks the relay again every few seconds and draws the page
// again only when the status changed.
import { pageAccount, type CloudDevices, type ConnectionState } from '../../cloud';
import { pairingDevices } from '../../link';
import { el, loadConfig } from '../../shared';
import { drawAccountSection } from '../accountSection';
import { button, group, statusLine, title } from '../controls';
import type { Editor } from '../editor';
import { panelOpen } from './authGate';
import { cloudErrorText } from './cloudMessages';
import { connectUi, nothing, type ConnectUi } from './ui';
import { connectView } from './view';
import { computerApproval, manage, type DevicesContext } from './devicesSection';
import { connected, inviteOrOutgoing, incomingRequests, updateRequired, waitingHere } from './pairSection';

export const REFRESH_MS = 5000;
const PARTNER_NAME = 'Your partner';

/** What a refresh compares: the relay's status and how this computer stands in it. */
function statusKey(state: ConnectionState): string {
  return JSON.stringify([state.remote, state.local?.trusted ?? null, state.local?.pair ?? null]);
}

export function drawConnect(ed: Editor): void {
  const status = statusLine();
  status.id = 'connect-status';
  const accountBox = el('div', { id: 'account' });
  const pairBox = el('div', { id: 'connect-pair' });
  ed.panel.append(title('Connect'), status, accountBox, pairBox);
  void drawAccountSection(accountBox, () => ed.showPage('Connect', true));
  const account = pageAccount();
  if (!account.service.settings || !account.current()) {
    ed.panel.append(later());
    return;
  }
  let devices: CloudDevices;
  try {
    devices = pairingDevices();
  } catch (e) {
    status.textContent = cloudErrorText(e);
    return;
  }

  let renders = 0;
  let rendering = false;
  let failed = false;
  let shownKey = '';
  const ui: ConnectUi = connectUi(status, () => render());

  type Refreshed = ConnectionState & { restored?: boolean };

  async function render(given?: Refreshed): Promise<void> {
    const mine = ++renders;
    rendering = true;
    try {
      const state = given ?? (await devices.refreshConnection());
      // A pet snapshot restored here replaces the working configuration (preview and title follow).
      if (state.restored) ed.setConfig(loadConfig(ed.store));
      const list = await devices.devices(state.remote, state.local);
      const own = await devices.ownCode(state.local);
      if (mine !== renders || ed.signal.aborted) return;
      const view = connectView(state, devices.pointer(), list);
      const emails = new Map((state.remote.peers ?? []).map((p) => [p.account, p.email]));
      const c: DevicesContext = { devices, account, clock: ed.clock, ui, partnerName: PARTNER_NAME, emails };
      const parts: (HTMLElement | null)[] = [];
      if (view.step === 'update') parts.push(updateRequired(ui));
      else if (view.step === 'finishing' || view.step === 'approve') parts.push(waitingHere(view, own, ui));
      else {
        parts.push(...incomingRequests(view, devices, ui));
        parts.push(view.step === 'ready' ? connected(view, PARTNER_NAME) : inviteOrOutgoing(view, devices, ui));
        parts.push(computerApproval(view, c));
        // Protecting the pair with a recovery code and the automatic backup come in here.
        if (view.setUp) parts.push(manage(view, c));
      }
      failed = false;
      shownKey = statusKey(state);
      const step = pairBox.dataset['step'];
      pairBox.dataset['step'] = view.step;
      pairBox.replaceChildren(...parts.filter((p): p is HTMLElement => p !== null), later());
      if (step !== undefined && step !== view.step) ed.panel.scrollTop = 0;
    } catch (e) {
      if (mine !== renders || ed.signal.aborted) return;
      failed = true;
      shownKey = '';
      ui.say(cloudErrorText(e), true);
      pairBox.replaceChildren(unavailable(ui, ed));
    } finally {
      if (mine === renders) rendering = false;
    }
  }

  /** The idle refresh: skipped while the owner is busy on the page. */
  async function refresh(): Promise<void> {
    if (rendering || ed.signal.aborted || document.hidden) return;
    if (!account.service.settings || !account.current()) return;
    if (busy(ed.panel, pairBox)) return;
    let state: Refreshed;
    try {
      state = await devices.refreshConnection();
    } catch {
      return;
    }
    if (rendering || ed.signal.aborted || busy(ed.panel, pairBox)) return;
    if (!failed && statusKey(state) === shownKey) return;
    // What changed elsewhere outdates the last action's message.
    ui.say('');
    await render(state);
  }

  void render();
  const timer = setInterval(() => void refresh(), REFRESH_MS);
  ed.signal.addEventListener('abort', () => clearInterval(timer), { once: true });
  window.addEventListener('online', () => void refresh(), { signal: ed.signal });
  document.addEventListener('visibilitychange', () => void refresh(), { signal: ed.signal });
}

/** The owner is in the middle of something: typing in a field, an authenticator check, an open fold-out, a confirm bar. */
function busy(panel: HTMLElement, box: HTMLElement): boolean {
  const active = document.activeElement;
  if (active && panel.contains(active) && /^(INPUT|TEXTAREA|SELECT)$/.test(active.tagName)) return true;
  return panelOpen(box) || box.querySelector('details[open], .confirm-bar') !== null;
}

function unavailable(ui: ConnectUi, ed: Editor): HTMLElement {
  const again = button('Try again', () => ui.act(again, nothing), { cls: 'primary' });
  const signOut = button('Sign out', () => ui.act(signOut, () => pageAccount().signOut().then(() => ed.showPage('Connect', true))));
  // Changing the service comes in here with the service step.
  return group('Connection unavailable', 'Your local pet is still available. Try the connection again when you are ready.', el('div', { class: 'bar' }, again, signOut));
}

function later(): HTMLElement {
  return el('section', { class: 'group later' }, el('p', { text: 'Encrypted backups and recovery codes will be managed here.' }));
}
