// Keeping backups on the Connect page: the automatic backup's state (kept up
// to date from the status record), exporting an encrypted backup file with
// its export code, resolving a backup conflict, the shared history and
// deleting the cloud archive.
import { exportBackup, readCloudStatus, type Archive, type CloudAccount, type SyncSummary, type TrustedProfile } from '../../cloud';
import { STORAGE_KEYS, el, offerDownload, type Clock } from '../../shared';
import { button, group } from '../controls';
import { withAuthenticator } from './authGate';
import { CLOUD_MESSAGES } from './cloudMessages';
import { requestDate } from './devicesSection';
import { shownCode } from './fields';
import { historyList, type SealedView } from './historyList';
import { archiveReader } from '../together/cloudHistory';
import { confirmBar, type ConnectUi } from './ui';

export interface BackupContext {
  archive: Archive;
  account: CloudAccount;
  profile: TrustedProfile;
  sync: SyncSummary | null;
  clock: Clock;
  ui: ConnectUi;
  partnerName: string;
  signal: AbortSignal;
  sealed: SealedView;
}

const MSG_WAITING = 'Backup is waiting for a connection.';

function backupLines(c: BackupContext): string[] {
  const status = readCloudStatus(c.archive.store);
  const lines = [status.confirmed > 0 ? `Last backed up ${requestDate(status.confirmed)}` : 'Preparing your first backup…'];
  if (status.error) lines.push(CLOUD_MESSAGES[status.error] ?? MSG_WAITING);
  if (status.conflict) lines.push('Another computer has a newer pet backup. Choose which copy to keep below.');
  return lines;
}

/** "Automatic backup": when it last reached the cloud, its trouble, and resuming snapshots after a deletion. */
export function automaticBackup(c: BackupContext): HTMLElement {
  const lines = el('div', { class: 'backup-state' });
  const show = () => lines.replaceChildren(...backupLines(c).map((t) => el('p', { text: t })));
  show();
  // The pet window's sync runs write the status record; the lines follow it.
  window.addEventListener('storage', (e) => {
    if (e.key === STORAGE_KEYS.cloudStatus) show();
  }, { signal: c.signal });
  const refresh = button('Refresh', () => c.ui.act(refresh, () => c.archive.refreshHistory(c.profile)));
  const bar = el('div', { class: 'bar' }, refresh);
  let paused: HTMLElement | null = null;
  if (c.sync?.paused) {
    const resume = button('Resume backup', () => c.ui.act(resume, () => c.archive.keep(c.profile)), { cls: 'primary' });
    bar.prepend(resume);
    paused = el('p', { text: 'Pet snapshots are paused after the archive was deleted. New messages still sync.' });
  }
  const box = group('Automatic backup', null, lines, paused, bar);
  box.id = 'automatic-backup';
  return box;
}

/** "Backup file": exporting this account's view of the pair, with the code that opens it shown once. */
export function backupFile(c: BackupContext, toProtect: () => void): HTMLElement {
  const out = el('div', { class: 'export-out' });
  const exporting = button('Export encrypted backup', () => {
    exporting.disabled = true;
    c.ui.say('Preparing the encrypted export…');
    exportBackup(c.archive, c.profile, c.clock.now()).then(
      (made) => {
        exporting.disabled = false;
        const save = el('a', { class: 'button-link', href: '#', text: 'Save backup file' });
        save.addEventListener('click', (e) => {
          e.preventDefault();
          void offerDownload(made.file.blob, made.file.name);
        });
        out.dataset['hold'] = '';
        out.replaceChildren(
          el('p', { text: 'Save this export recovery code separately. You’ll need it to open this file.' }),
          shownCode('Export recovery code', made.code),
          el('div', { class: 'bar' }, save),
        );
        c.ui.say(made.offline ? 'Your encrypted export is ready. It includes the history available on this device.' : 'Your encrypted export is ready.');
        save.focus();
      },
      (e: unknown) => {
        exporting.disabled = false;
        c.ui.fail(e);
      },
    );
  }, { cls: 'primary' });
  const protect = button('Set up recovery protection', toProtect);
  const box = group('Backup file', 'Keep an encrypted copy and its export code somewhere you can reach later.', el('div', { class: 'bar' }, exporting, protect), out);
  box.id = 'backup-file';
  return box;
}

/** "Resolve backup conflict" while another computer's pet backup is newer. */
export function conflictSection(c: BackupContext, toCloud: () => void): HTMLElement | null {
  if (!readCloudStatus(c.archive.store).conflict) return null;
  const restore = button('Restore a backup', toCloud);
  const keep = button('Back up this pet', () => c.ui.act(keep, () => c.archive.keep(c.profile)), { cls: 'primary' });
  return el('div', { class: 'conflict' }, el('h4', { text: 'Resolve backup conflict' }), el('div', { class: 'bar' }, keep, restore));
}

export function sharedHistory(c: BackupContext): HTMLElement {
  const reader = archiveReader(c.archive, c.profile);
  return historyList({ heading: 'Shared history', page: (before) => reader.page(before), partnerName: c.partnerName, ui: c.ui, sealed: c.sealed });
}

/** "Delete cloud archive" behind its confirm bar and the authenticator check. */
export function deleteArchive(c: BackupContext): HTMLElement {
  const check = el('div', { class: 'gate' });
  const remove = button('Delete cloud archive', () =>
    confirmBar(bar, null, 'Delete both cloud backups', true, c.ui, () =>
      withAuthenticator({ account: c.account, clock: c.clock, box: check, enrol: true }, () => c.archive.deleteArchive(c.profile)), 'The cloud archive was deleted.'),
  { cls: 'danger' });
  const bar = el('div', { class: 'bar' }, remove);
  return el(
    'div',
    { class: 'delete-archive' },
    el('h4', { text: 'Delete cloud archive' }),
    el('p', { text: 'This removes shared history and pet backups for both accounts. Your connection remains.' }),
    bar,
    check,
  );
}
