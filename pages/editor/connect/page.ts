// The editor's Connect page: a view over the cloud operations that decides
// which step to show from the mode (setting up, or one of the restore
// flows), the service and sign-in, the relay's status and this computer's
// profile. While idle it asks the relay again every few seconds and draws
// the page again only when the status changed.
import {
  MSG_NO_SNAPSHOT, madePageArchive, pageAccount, readCloudStatus, verifiedAuthenticator,
  type Archive, type CloudAccount, type CloudDevices, type ConnectionState, type TrustedProfile,
} from '../../cloud';
import { pairingDevices } from '../../link';
import { el, loadConfig, type StorageLike } from '../../shared';
import { attrs, button, group, statusLine, title } from '../controls';
import type { Editor } from '../editor';
import { panelOpen } from './authGate';
import { automaticBackup, backupFile, conflictSection, deleteArchive, sharedHistory, type BackupContext } from './backupSection';
import { computerApproval, manage, type DevicesContext } from './devicesSection';
import { RESTORE_FLAG, protectSkipped, skipProtect, takeSessionFlag } from './flags';
import { connected, inviteOrOutgoing, incomingRequests, updateRequired, waitingHere } from './pairSection';
import { sealedNoteView, type SealedNote } from '../together/sealedNote';
import type { SealedView } from './historyList';
import { emergencyRecovery, protectSection } from './protectSection';
import { chooseRestore, fileRestore, type FileStep } from './restoreFlow';
import { serviceStep, serviceSummary, type ServiceContext } from './serviceStep';
import { accountCard, signInStep } from './signIn';
import { isRestoreMode, stepList, type ConnectMode, type StepName } from './steps';
import { connectUi, nothing, type ConnectUi } from './ui';
import { connectView } from './view';

export const REFRESH_MS = 5000;
const PARTNER_NAME = 'Your partner';

/** What the page keeps while the editor is open (only the flags are ever stored). */
interface PageState {
  mode: ConnectMode;
  /** The owner chose "Use a different service". */
  editingService: boolean;
  /** A pet was restored on this computer in the cloud restore. */
  restored: boolean;
  /** "Set up recovery protection" brought the Protect section back. */
  protect: boolean;
  file: { step: FileStep; file: File | null };
  step: StepName | null;
}

let kept: PageState | null = null;

function pageState(win: Window): PageState {
  kept ??= {
    mode: takeSessionFlag(RESTORE_FLAG, win) ? 'cloud' : 'setup',
    editingService: false,
    restored: false,
    protect: false,
    file: { step: 'choose', file: null },
    step: null,
  };
  return kept;
}

/** What a refresh compares: the relay's status, how this computer stands in it, and whether its pet backup is in conflict. */
function statusKey(state: ConnectionState, store: StorageLike | null): string {
  return JSON.stringify([state.remote, state.local?.trusted ?? null, state.local?.pair ?? null, readCloudStatus(store).conflict === true]);
}

interface Drawn {
  step: StepName | null;
  /** The page's state as tests and the refresh read it (`data-step`). */
  key: string;
  account: HTMLElement | null;
  parts: (HTMLElement | null)[];
  /** The relay's status drawn, when the page asked for it. */
  state?: ConnectionState;
}

type Refreshed = ConnectionState & { restored?: boolean };

export function drawConnect(ed: Editor): void {
  const win = ed.doc.defaultView ?? window;
  const st = pageState(win);
  const heading = title('Connect');
  const toggle = button('Restore a backup', () => {
    st.mode = st.mode === 'setup' ? 'choose' : 'setup';
    st.editingService = false;
    ui.say('');
    void render();
  }, { cls: 'quiet', id: 'connect-mode' });
  const steps = el('ol', { class: 'steps', id: 'connect-steps' });
  const status = statusLine();
  status.id = 'connect-status';
  const accountBox = el('div', { id: 'account' });
  const pairBox = el('div', { id: 'connect-pair' });
  ed.panel.append(heading, el('div', { class: 'connect-mode' }, toggle), steps, status, accountBox, pairBox);

  const account = pageAccount();
  const partnerName = ed.cfg.giver && ed.cfg.giver !== 'partner' ? ed.cfg.giver : PARTNER_NAME;
  let renders = 0;
  let rendering = false;
  let failed = false;
  let shownKey = '';
  const ui: ConnectUi = connectUi(status, () => render());
  const restoredHere = () => ed.setConfig(loadConfig(ed.store));
  // A sealed note stays closed in a history until the owner opens it (drawing together only under the pair drawn).
  const sealed: SealedView = (m, fromPartner) =>
    m.k === 'note' ? sealedNoteView(ed, m as unknown as SealedNote, { fromPartner, pairDrawn: ed.partner.pairKey() }) : null;

  const service = (): ServiceContext => ({
    account,
    ui,
    restoring: st.mode === 'cloud',
    win,
    cancel: () => {
      st.editingService = false;
      void render();
    },
  });
  const changeService = () => {
    st.editingService = true;
    ui.say('');
    void render();
  };

  /** The page's archive and devices (the partner side makes them with its message rules). */
  function cloudParts(): { devices: CloudDevices; archive: Archive } {
    const devices = pairingDevices();
    return { devices, archive: madePageArchive() };
  }

  async function build(given?: Refreshed): Promise<Drawn> {
    if (st.mode === 'choose') {
      const toCloud = () => {
        st.mode = 'cloud';
        void render();
      };
      const toFile = () => {
        st.mode = 'file';
        void render();
      };
      return { step: null, key: 'choose', account: null, parts: [chooseRestore(toCloud, toFile)] };
    }
    if (st.mode === 'file') {
      const { devices, archive } = cloudParts();
      const parts = fileRestore({
        account,
        archive,
        secrets: devices.profiles.secrets,
        ui,
        partnerName,
        sealed,
        flow: st.file,
        redraw: () => void render(),
        restored: restoredHere,
      });
      const signedIn = account.current() !== null;
      const step: StepName = signedIn || st.file.step === 'choose' ? 'File' : st.file.step === 'unlock' ? 'Unlock' : 'Ready';
      return { step, key: signedIn ? 'file-sign-out' : `file-${st.file.step}`, account: null, parts };
    }
    if (!account.service.settings || st.editingService) {
      return { step: 'Service', key: 'service', account: null, parts: serviceStep(service()) };
    }
    if (!account.current()) {
      return { step: 'Sign in', key: 'sign-in', account: await signInStep(account, ui), parts: [serviceSummary(service(), 'Service settings', changeService)] };
    }
    return signedIn(given);
  }

  async function signedIn(given?: Refreshed): Promise<Drawn> {
    const { devices, archive } = cloudParts();
    const state = given ?? (await devices.refreshConnection());
    // A pet snapshot restored here replaces the working configuration (preview and title follow).
    if (state.restored) {
      st.restored = true;
      restoredHere();
    }
    const list = await devices.devices(state.remote, state.local);
    const own = await devices.ownCode(state.local);
    const view = connectView(state, devices.pointer(), list);
    const emails = new Map((state.remote.peers ?? []).map((p) => [p.account, p.email]));
    const c: DevicesContext = { devices, account, clock: ed.clock, ui, partnerName, emails };
    const card = accountCard(account, ui);
    const unlockStep: StepName = st.mode === 'cloud' ? 'Unlock' : 'Connect';
    const drawn = (step: StepName, parts: (HTMLElement | null)[]): Drawn => ({ step, key: view.step, account: card, parts, state });

    if (view.step === 'update') return drawn(unlockStep, [updateRequired(ui)]);
    if (!view.setUp && (view.step === 'finishing' || view.step === 'approve')) {
      const recovery =
        state.remote.recovery === true
          ? emergencyRecovery({ account, devices, clock: ed.clock, ui, restore: () => restoreSnapshot(devices, archive, false) }, st.mode === 'cloud')
          : null;
      return drawn(unlockStep, [waitingHere(view, own, ui, recovery)]);
    }
    if (st.mode === 'cloud') {
      if (!state.remote.pair) return drawn('Unlock', [noCloudBackup()]);
      return drawn('Ready', [cloudReady(devices, archive)]);
    }
    const summary = serviceSummary(service(), view.step === 'ready' ? 'Share or change service' : 'Service settings', changeService);
    if (view.step !== 'ready') {
      const parts = [...incomingRequests(view, devices, ui), inviteOrOutgoing(view, devices, ui), computerApproval(view, c), summary];
      if (view.setUp) parts.push(manage(view, c, extras(backupContext(archive, state))));
      return drawn('Connect', parts);
    }
    const b = backupContext(archive, state);
    const relay = account.service.require().relay;
    const user = account.require().user;
    const recovery = state.remote.recovery === true;
    const verified = recovery && (await verifiedAuthenticator(account)) !== null;
    const step: StepName = !st.protect && (protectSkipped(ed.store, relay, user) || (recovery && verified)) ? 'Backup' : 'Protect';
    const later = () => {
      skipProtect(ed.store, relay, user);
      st.protect = false;
      ui.say('');
      void render();
    };
    const toProtect = () => {
      st.protect = true;
      ui.say('');
      void render();
    };
    return drawn(step, [
      ...incomingRequests(view, devices, ui),
      connected(view, partnerName),
      computerApproval(view, c),
      step === 'Protect' ? protectSection({ account, devices, clock: ed.clock, ui, recovery, later }) : automaticBackup(b),
      step === 'Backup' ? backupFile(b, toProtect) : null,
      summary,
      manage(view, c, extras(b)),
    ]);
  }

  function backupContext(archive: Archive, state: ConnectionState): BackupContext {
    return { archive, account, profile: state.local as TrustedProfile, sync: state.sync, clock: ed.clock, ui, partnerName, signal: ed.signal, sealed };
  }

  function extras(b: BackupContext): Parameters<typeof manage>[2] {
    const toCloud = () => {
      st.mode = 'cloud';
      st.restored = false;
      void render();
    };
    return { conflict: conflictSection(b, toCloud), history: sharedHistory(b), deleteArchive: deleteArchive(b) };
  }

  /** Restores the account's snapshot here; `required` makes a missing snapshot an error the owner sees. */
  async function restoreSnapshot(devices: CloudDevices, archive: Archive, required: boolean): Promise<void> {
    const profile = await devices.profile();
    if (!profile) return;
    const applied = await archive.restore(profile);
    if (applied) {
      st.restored = true;
      restoredHere();
    } else if (required) {
      throw new Error(MSG_NO_SNAPSHOT);
    }
  }

  function noCloudBackup(): HTMLElement {
    const change = button('Change service', changeService);
    const file = button('Use a backup file', () => {
      st.mode = 'file';
      void render();
    });
    return group('No cloud backup found', 'Check that you used the same service and account as before.', el('div', { class: 'bar' }, change, file));
  }

  function cloudReady(devices: CloudDevices, archive: Archive): HTMLElement {
    if (st.restored) {
      const back = button('Back to Connect', () => {
        st.mode = 'setup';
        st.restored = false;
        ui.say('');
        void render();
      }, { cls: 'primary' });
      return group('Your pet and history are ready', null, el('div', { class: 'bar' }, back));
    }
    const restore = button('Restore saved pet', () => ui.act(restore, () => restoreSnapshot(devices, archive, true)), { cls: 'primary' });
    return group('Cloud backup is unlocked', 'Restore the last saved cloud copy to this computer. This replaces your local pet data.', el('div', { class: 'bar' }, restore));
  }

  function showSteps(step: StepName | null): void {
    const list = stepList(st.mode, step);
    steps.hidden = list === null;
    steps.replaceChildren(
      ...(list ?? []).map((name, i) => {
        const li = el('li', { class: name === step ? 'current' : null }, el('span', { class: 'n', text: String(i + 1) }), el('span', { text: name }));
        return name === step ? attrs(li, { 'aria-current': 'step' }) : li;
      }),
    );
    attrs(steps, { 'aria-label': 'Progress' });
  }

  async function render(given?: Refreshed): Promise<void> {
    const mine = ++renders;
    rendering = true;
    toggle.disabled = true;
    try {
      const d = await build(given);
      if (mine !== renders || ed.signal.aborted) return;
      failed = false;
      shownKey = d.state ? statusKey(d.state, ed.store) : '';
      heading.textContent = isRestoreMode(st.mode) ? 'Restore a backup' : 'Connect';
      toggle.textContent = isRestoreMode(st.mode) ? 'Back to Connect' : 'Restore a backup';
      showSteps(d.step);
      accountBox.replaceChildren(...(d.account ? [d.account] : []));
      pairBox.dataset['step'] = d.key;
      pairBox.replaceChildren(...d.parts.filter((p): p is HTMLElement => p !== null));
      if (st.step !== d.step) {
        ed.panel.scrollTop = 0;
        // The control the owner used went with the old step: the keyboard starts again from the page's top.
        const active = document.activeElement;
        if (!active || active === document.body) ed.panel.focus({ preventScroll: true });
      }
      st.step = d.step;
    } catch (e) {
      if (mine !== renders || ed.signal.aborted) return;
      failed = true;
      shownKey = '';
      ui.fail(e);
      // Signed in, the account stays in sight (and can sign out) while the connection is down.
      const card = accountCard(account, ui);
      accountBox.replaceChildren(...(card ? [card] : []));
      pairBox.dataset['step'] = 'unavailable';
      pairBox.replaceChildren(unavailable(ui, account, changeService));
    } finally {
      if (mine === renders) {
        rendering = false;
        toggle.disabled = false;
      }
    }
  }

  /** The idle refresh: skipped while the owner is busy on the page, and outside the steps the relay's status decides. */
  async function refresh(): Promise<void> {
    if (rendering || ed.signal.aborted || document.hidden) return;
    if ((st.mode !== 'setup' && st.mode !== 'cloud') || st.editingService) return;
    if (!account.service.settings || !account.current()) return;
    if (busy(ed.panel, pairBox)) return;
    let state: Refreshed;
    try {
      state = await pairingDevices().refreshConnection();
    } catch {
      return;
    }
    if (rendering || ed.signal.aborted || busy(ed.panel, pairBox)) return;
    if (!failed && statusKey(state, ed.store) === shownKey) return;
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

/**
 * The owner is in the middle of something: typing in a field, an
 * authenticator check, an open fold-out, a confirm bar, a code shown to be
 * saved, or a recovery code typed in.
 */
function busy(panel: HTMLElement, box: HTMLElement): boolean {
  const active = document.activeElement;
  if (active && panel.contains(active) && /^(INPUT|TEXTAREA|SELECT)$/.test(active.tagName)) return true;
  if (panelOpen(box) || box.querySelector('details[open], .confirm-bar, div[data-hold]') !== null) return true;
  return [...box.querySelectorAll<HTMLInputElement>('input[data-hold]')].some((i) => i.value !== '');
}

function unavailable(ui: ConnectUi, account: CloudAccount, changeService: () => void): HTMLElement {
  const again = button('Try again', () => ui.act(again, nothing), { cls: 'primary' });
  const signOut = button('Sign out', () => ui.act(signOut, () => account.signOut(), 'Signed out.'));
  const change = button('Change service', changeService);
  return group('Connection unavailable', 'Your local pet is still available. Try the connection again when you are ready.', el('div', { class: 'bar' }, again, signOut, change));
}
