// The restore flows of the Connect page: choosing where the backup is, and
// restoring from a backup file on a signed-out computer (choose the file,
// unlock it with its export code, then its imported history).
import { BACKUP_LONGEST, importBackup, importedHistoryPage, type Archive, type CloudAccount, type LocalSecret } from '../../cloud';
import { el } from '../../shared';
import { button, group, uid } from '../controls';
import { field } from './fields';
import { historyList, type SealedView } from './historyList';
import type { ConnectUi } from './ui';

export const MSG_CHOOSE_BACKUP = 'Choose a Pomu backup file first.';
export const MSG_UNREADABLE_BACKUP = 'This backup file could not be read.';

/** "Where is your backup?" */
export function chooseRestore(toCloud: () => void, toFile: () => void): HTMLElement {
  const cloud = button('Cloud backup', toCloud, { cls: 'primary' });
  const file = button('Backup file', toFile);
  return group('Where is your backup?', 'Use your Pomu account for cloud backup, or use a saved file and its export code.', el('div', { class: 'bar' }, cloud, file));
}

/** Whether `file` opens like a backup file (a JSON object) before the owner types its code. */
async function looksReadable(file: Blob): Promise<boolean> {
  const head = (await file.slice(0, 256).text()).trimStart();
  return head.startsWith('{');
}

export type FileStep = 'choose' | 'unlock' | 'done';

export interface FileRestoreContext {
  account: CloudAccount;
  archive: Archive;
  secrets: LocalSecret | null;
  ui: ConnectUi;
  partnerName: string;
  sealed: SealedView;
  /** The flow's state, kept by the page across its redraws. */
  flow: { step: FileStep; file: File | null };
  /** Draws the page again after a change of step. */
  redraw: () => void;
  /** Runs after the pet data was replaced (the editor reloads its configuration). */
  restored: () => void;
}

/** The file restore: signed in, the owner signs out first; then the file, its code, and what came back. */
export function fileRestore(c: FileRestoreContext): HTMLElement[] {
  if (c.account.current()) {
    const out = button('Sign out and continue', () => c.ui.act(out, () => c.account.signOut()), { cls: 'primary' });
    return [group('Sign out to restore a file', 'Sign out to pause cloud sync before replacing this computer’s pet data.', el('div', { class: 'bar' }, out))];
  }
  const { flow } = c;
  if (flow.step === 'done') {
    return [
      group('Backup restored', 'Your saved pet and history are ready.'),
      el('section', { class: 'group' }, historyList({ heading: 'Imported history', page: (before) => importedHistoryPage(c.archive, c.secrets, before), partnerName: c.partnerName, ui: c.ui, sealed: c.sealed })),
    ];
  }
  if (flow.step === 'unlock' && flow.file) {
    const file = flow.file;
    const restore = button('Restore pet and history', () => {
      const typed = code.input.value;
      restore.disabled = true;
      c.ui.say('Unlocking the backup…');
      importBackup({ account: c.account, db: c.archive.rows.db, store: c.archive.store, secrets: c.secrets, archive: c.archive }, file, typed).then(
        () => {
          flow.step = 'done';
          flow.file = null;
          c.ui.say('');
          c.restored();
          c.redraw();
        },
        (e: unknown) => {
          restore.disabled = false;
          c.ui.fail(e);
        },
      );
    }, { cls: 'primary' });
    const code = field('Export recovery code', { type: 'password', max: 200, enter: restore });
    const back = button('Back', () => {
      flow.step = 'choose';
      c.redraw();
    });
    return [
      group(
        'Unlock the backup file',
        'Enter the code you saved when you exported this file. Restoring replaces the pet data on this computer.',
        el('p', { class: 'chosen-file', text: file.name }),
        code.node,
        el('div', { class: 'bar' }, restore, back),
      ),
    ];
  }
  const id = uid('backup-file');
  const picker = el('input', { id, type: 'file', accept: '.nibbo-backup,.json,application/json' });
  const next = button('Continue', () => {
    const chosen = picker.files?.[0];
    if (!chosen || chosen.size > BACKUP_LONGEST) {
      c.ui.say(MSG_CHOOSE_BACKUP, true);
      return;
    }
    next.disabled = true;
    looksReadable(chosen).then(
      (ok) => {
        next.disabled = false;
        if (!ok) {
          c.ui.say(MSG_UNREADABLE_BACKUP, true);
          return;
        }
        c.ui.say('');
        flow.step = 'unlock';
        flow.file = chosen;
        c.redraw();
      },
      () => {
        next.disabled = false;
        c.ui.say(MSG_UNREADABLE_BACKUP, true);
      },
    );
  }, { cls: 'primary' });
  return [
    group(
      'Choose your backup file',
      null,
      el('label', { class: 'field', htmlFor: id }, el('span', { class: 'label', text: 'Encrypted Pomu backup file' }), picker),
      el('div', { class: 'bar' }, next),
    ),
  ];
}
