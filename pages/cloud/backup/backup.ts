// Backup files ".nibbo-backup": an export of this account's view of the pair
// (pet data and the whole shared history) sealed under a portable root of
// its own that an export recovery code opens, and its import on a computer
// that is signed out. An import checks everything before it writes
// anything, and reads the file as it streams in.
import { isPlainObject, type StorageLike } from '../../shared';
import {
  Archive, EVENT_LONGEST, MSG_INVALID_RECORD, MSG_SIGN_IN_AGAIN, applyPetData, checkPetData, collectPetData,
  eventContext, openEvent, portableScope, type ArchiveRow, type HistoryView, type TrustedProfile,
} from '../archive';
import { PROFILES, ROWS, requested, type CloudDb } from '../db';
import { ownerAllows } from '../devices';
import type { LocalSecret } from '../localSecret';
import { RECORD_LONGEST, decodeCanonical, deriveKey, isUuid, newSecret32, openRecord, sealRecord } from '../seal';
import type { CloudAccount } from '../session';
import { blobChunks, readBackup } from './backupReader';
import { ManifestList, manifestMatches, portableExportContext, portableStateContext, signManifest } from './manifest';
import { PORTABLE_KEY, loadPortableProfile, portableRecord, type PortableProfile } from './portableProfile';
import { makeRecoveryCode, readRecoveryCode, recoveryUnwrap, recoveryWrap } from './recoveryCode';

export const MSG_NOT_A_BACKUP = 'This is not a Pomu backup.';
export const MSG_BACKUP_VERSION = 'This backup was made by another version of Pomu, which this one cannot read.';
export const MSG_BACKUP_TOO_LARGE = 'This backup file is larger than 700 MB, more than a Pomu backup can be.';
export const MSG_SIGN_OUT_FIRST = 'Sign out in Connect before restoring a backup file.';
export const MSG_OTHER_ACCOUNT = 'This backup belongs to a different account. Use a separate Windows profile.';
export const MSG_INCOMPLETE = 'This backup is incomplete or damaged.';
export const MSG_OUT_OF_ORDER = 'The events in this backup are out of order: the file was changed after Pomu saved it.';
export const MSG_WRONG_CODE = 'This recovery code does not open this backup. Check that it is the code shown when the backup was made.';
export const MSG_ACCOUNT_CHANGED = 'The account on this computer changed. Check your sign-in and try again.';

export const BACKUP_LONGEST = 700 * 1024 * 1024;
export const BACKUP_ENTRIES = 2_000_000;
export const BACKUP_TYPE = 'application/json';

export interface ExportedBackup {
  code: string;
  /** The relay could not be reached: the file holds what this computer has. */
  offline: boolean;
  file: { name: string; blob: Blob };
}

/** "nibbo-YYYY-MM-DD.nibbo-backup" for the UTC date of `now`. */
export const backupName = (now: number): string => `nibbo-${new Date(now).toISOString().slice(0, 10)}.nibbo-backup`;

interface PortableKeys {
  exportKey: CryptoKey;
  archiveKey: CryptoKey;
}

async function portableKeys(root: string, pair: string): Promise<PortableKeys> {
  const bytes = decodeCanonical(root, 32);
  try {
    return { exportKey: await deriveKey(bytes, portableExportContext(pair)), archiveKey: await deriveKey(bytes, ['archive', pair]) };
  } finally {
    bytes.fill(0);
  }
}

/**
 * Exports the pair's archive and this pet, holding the archive lock: pulls
 * history (offline when that fails), turns every queued message into a row,
 * and reseals every event under a fresh portable root.
 */
export async function exportBackup(archive: Archive, profile: TrustedProfile, now: number): Promise<ExportedBackup> {
  return archive.locked(profile, async () => {
    let offline = false;
    try {
      await archive.pullHistory(profile, () => true, true);
    } catch {
      offline = true;
    }
    if (archive.account.current()?.user !== profile.account) throw new Error(MSG_SIGN_IN_AGAIN);
    const code = makeRecoveryCode();
    const root = newSecret32();
    const keys = await portableKeys(root, profile.pair);
    const state = await sealRecord(keys.exportKey, collectPetData(archive.store), portableStateContext(profile.pair, profile.account));

    const scope = archive.scopeOf(profile);
    const numbered: ArchiveRow[] = [];
    for await (const page of archive.rows.numbered(scope)) numbered.push(...page);
    while ((await archive.queueToRows(profile, Infinity)).taken > 0);
    const pending = await archive.rows.pending(scope, Infinity);
    let seq = numbered[0]?.seq ?? 0;
    const entries = [...pending.map((r) => ({ ...r, seq: ++seq })).reverse(), ...numbered];

    const archiveKey = await archive.keyOf(profile, scope);
    const list = new ManifestList();
    const parts: string[] = [];
    for (const e of entries) {
      const context = eventContext(profile.pair, e.actor, e.id, 'event');
      let cipher: string;
      try {
        cipher = await sealRecord(keys.archiveKey, await openRecord(archiveKey, e.cipher, context, EVENT_LONGEST), context);
      } catch {
        continue; // a damaged row stays out, as it stays out of every list
      }
      parts.push(`${parts.length ? ',' : ''}${JSON.stringify({ id: e.id, seq: e.seq, actor: e.actor, cipher })}`);
      list.add(e.actor, e.id, e.seq!);
    }
    const secret = readRecoveryCode(code);
    let wrapped: string;
    try {
      wrapped = await recoveryWrap(secret, root, profile.pair);
    } finally {
      secret.fill(0);
    }
    const manifest = await signManifest(root, profile.pair, profile.account, state, list);
    const head = `${JSON.stringify({ v: 1, pair: profile.pair, account: profile.account, wrapped, state }).slice(0, -1)},"data":[`;
    const blob = new Blob([head, ...parts, `],"manifest":${JSON.stringify(manifest)}}`], { type: BACKUP_TYPE });
    return { code, offline, file: { name: backupName(now), blob } };
  });
}

export interface ImportOptions {
  account: CloudAccount;
  db: CloudDb;
  store: StorageLike | null;
  /** The host's sealing, or null outside the desktop program. */
  secrets: LocalSecret | null;
  archive: Pick<Archive, 'rules'>;
}

/** An entry as read, already in the shape of the row it becomes (its scope set once the file checks out). */
interface Entry extends ArchiveRow {
  seq: number;
}

/** An entry of the file, its actor shared with the entries before it (a file names only two). */
function readEntry(v: unknown, actors: Map<string, string>): Entry {
  if (!isPlainObject(v) || typeof v.seq !== 'number' || !Number.isSafeInteger(v.seq) || v.seq < 1 || !isUuid(v.id) || !isUuid(v.actor)) {
    throw new Error(MSG_INVALID_RECORD);
  }
  if (typeof v.cipher !== 'string' || v.cipher.length > EVENT_LONGEST) throw new Error(MSG_INCOMPLETE);
  let actor = actors.get(v.actor);
  if (actor === undefined) actors.set(v.actor, (actor = v.actor));
  return { scope: '', id: v.id, seq: v.seq, actor, cipher: v.cipher, pending: 0 };
}

const scopeRange = (scope: string) => IDBKeyRange.bound([scope], [scope, []]);

interface Scanned {
  top: Record<string, unknown>;
  list: ManifestList;
  entries: number;
  ordered: boolean;
}

/**
 * Reads the file once: its top-level members, and its entries checked and
 * handed to `each` a chunk's worth at a time. An import reads the file three
 * times (shape and manifest, opening every entry, the rows to write), so no
 * reading both keeps the whole list and makes the garbage opening makes.
 */
async function scan(file: Blob, each: ((entries: Entry[]) => Promise<void> | void) | null): Promise<Scanned> {
  const top: Record<string, unknown> = {};
  const actors = new Map<string, string>();
  const list = new ManifestList();
  let entries = -1;
  let ordered = true;
  let last = Infinity;
  for await (const parts of readBackup(blobChunks(file))) {
    const chunk: Entry[] = [];
    for (const part of parts) {
      if ('member' in part) {
        if (Object.hasOwn(top, part.member) || part.member === 'data') throw new Error(MSG_NOT_A_BACKUP);
        top[part.member] = part.value;
        if (part.member === 'v' && part.value !== 1) throw new Error(typeof part.value === 'number' ? MSG_BACKUP_VERSION : MSG_NOT_A_BACKUP);
      } else if ('dataStart' in part) {
        if (entries >= 0) throw new Error(MSG_NOT_A_BACKUP);
        entries = 0;
      } else {
        if (part.index >= BACKUP_ENTRIES) throw new Error(MSG_NOT_A_BACKUP);
        const e = readEntry(part.entry, actors);
        if (e.seq >= last) ordered = false;
        last = e.seq;
        entries++;
        list.add(e.actor, e.id, e.seq);
        if (each) chunk.push(e);
      }
    }
    if (chunk.length) await each?.(chunk);
  }
  return { top, list, entries, ordered };
}

/**
 * Imports a backup file with its export recovery code, on a computer that
 * is signed out; the number of events restored. Nothing is written unless
 * every check passed; each refusal says what was wrong with the file.
 */
export async function importBackup(o: ImportOptions, file: Blob, code: string): Promise<number> {
  if (file.size > BACKUP_LONGEST) throw new Error(MSG_BACKUP_TOO_LARGE);
  const signedOut = () => o.account.current() === null;
  if (!signedOut()) throw new Error(MSG_SIGN_OUT_FIRST);
  const first = await scan(file, null);
  const { pair, account, wrapped, state, manifest } = first.top;
  if (first.top.v !== 1 || !isUuid(pair) || !isUuid(account) || first.entries < 0) throw new Error(MSG_NOT_A_BACKUP);
  if (!ownerAllows(o.store, account)) throw new Error(MSG_OTHER_ACCOUNT);

  const secret = readRecoveryCode(code);
  let root: string;
  try {
    root = await recoveryUnwrap(secret, wrapped, pair);
  } catch {
    throw new Error(MSG_WRONG_CODE);
  } finally {
    secret.fill(0);
  }
  const keys = await portableKeys(root, pair);
  if (typeof state !== 'string') throw new Error(MSG_INCOMPLETE);
  let data;
  try {
    data = await openRecord(keys.exportKey, state, portableStateContext(pair, account), RECORD_LONGEST);
  } catch {
    throw new Error(MSG_INCOMPLETE);
  }
  const clean = checkPetData(data, o.archive.rules);
  if (!(await manifestMatches(root, pair, account, state, first.list, manifest))) throw new Error(first.ordered ? MSG_INCOMPLETE : MSG_OUT_OF_ORDER);
  if (!first.ordered) throw new Error(MSG_OUT_OF_ORDER);
  const second = await scan(file, async (entries) => {
    for (const e of entries) {
      try {
        await openEvent(keys.archiveKey, pair, e, 'event', o.archive.rules);
      } catch {
        throw new Error(MSG_INCOMPLETE);
      }
    }
  });
  // The entries become the rows themselves: no second copy of a large file.
  const scope = portableScope(pair);
  const rows: Entry[] = [];
  const third = await scan(file, (entries) => {
    for (const e of entries) {
      e.scope = scope;
      rows.push(e);
    }
  });
  // A file that changed between the readings is not the file that was checked.
  if (!first.list.same(second.list) || !first.list.same(third.list) || second.top.state !== state || third.top.state !== state) {
    throw new Error(MSG_INCOMPLETE);
  }

  const profile: PortableProfile = { pair, account, root, portable: true };
  const record = await portableRecord(profile, o.secrets);
  if (!signedOut() || !ownerAllows(o.store, account)) throw new Error(MSG_ACCOUNT_CHANGED);
  await o.db.run([ROWS, PROFILES], 'readwrite', async (tx) => {
    const store = tx.objectStore(ROWS);
    await requested(store.delete(scopeRange(scope)));
    for (const row of rows) store.put(row);
    await requested(tx.objectStore(PROFILES).put(record, PORTABLE_KEY));
  });
  applyPetData(o.store, clean);
  return rows.length;
}

/** A page of the imported backup's history, newest first (empty without an imported backup). */
export async function importedHistoryPage(archive: Archive, secrets: LocalSecret | null, before = Infinity, after = 0): Promise<HistoryView> {
  const profile = await loadPortableProfile(archive.rows.db, secrets);
  return archive.historyPage(profile, profile ? portableScope(profile.pair) : null, before, after);
}
