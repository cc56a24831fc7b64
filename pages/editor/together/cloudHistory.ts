// DOM-free. A cloud pair's shared history as the archive keeps it: pages of
// events read newest first (the same reader the Connect page's "Shared
// history" uses), the events shown so far, and how they merge with the
// owner's notes still waiting in the queue.
import type { Archive, HistoryEntry as ArchivedEvent, HistoryView, TrustedProfile } from '../../cloud';
import { historyLabel, type HistoryEntry } from './history';

export interface ArchiveReader {
  /** Events below `before` and above `after`, newest first. */
  page(before: number, after?: number): Promise<HistoryView>;
  /** Pulls new history from the relay into the archive. */
  refresh(): Promise<void>;
}

export function archiveReader(archive: Archive, profile: TrustedProfile): ArchiveReader {
  const scope = archive.scopeOf(profile);
  return {
    page: (before, after = 0) => archive.historyPage(profile, scope, before, after),
    refresh: () => archive.refreshHistory(profile),
  };
}

/** An event was made by the owner's own account. */
export const ownEvent = (e: ArchivedEvent, account: string | null): boolean => account !== null && e.actor === account;

export interface CloudHistory {
  /** The events shown, by id. */
  events: Map<string, HistoryEntry>;
  /** The newest and oldest sequence numbers taken. */
  newest: number | null;
  oldest: number | null;
  /** Older pages remain. */
  more: boolean;
  loaded: boolean;
}

export const emptyCloudHistory = (): CloudHistory => ({ events: new Map(), newest: null, oldest: null, more: false, loaded: false });

export function archiveEntry(e: ArchivedEvent, account: string | null): HistoryEntry {
  const mine = ownEvent(e, account);
  const kind = typeof e.message.k === 'string' ? e.message.k : '';
  const entry: HistoryEntry = { key: e.id, mine, at: e.at, kind, label: historyLabel(e.message), drawing: e.message.trace !== undefined };
  if (mine && kind === 'note') entry.state = 'Sent';
  return entry;
}

/** Takes a page in; `older` pages move the lower bound and say whether more remain. */
function take(h: CloudHistory, v: HistoryView, older: boolean): void {
  for (const e of v.events) if (!h.events.has(e.id)) h.events.set(e.id, archiveEntry(e, v.account));
  if (v.newest !== null && (h.newest === null || v.newest > h.newest)) h.newest = v.newest;
  if (older) {
    if (v.before !== null) h.oldest = v.before;
    h.more = v.more;
  }
}

/**
 * The first load takes the newest page; later ones take every event newer
 * than the newest shown, page by page, so nothing between is skipped.
 */
export async function loadNewer(h: CloudHistory, reader: ArchiveReader): Promise<void> {
  if (!h.loaded) {
    take(h, await reader.page(Infinity), true);
    h.loaded = true;
    return;
  }
  const after = h.newest ?? 0;
  let before = Infinity;
  for (;;) {
    const v = await reader.page(before, after);
    take(h, v, h.oldest === null);
    if (!v.more || v.before === null) return;
    before = v.before;
  }
}

/** The next older page, below the oldest shown. */
export async function loadOlder(h: CloudHistory, reader: ArchiveReader): Promise<void> {
  if (!h.more || h.oldest === null) return;
  take(h, await reader.page(h.oldest), true);
}

/**
 * The history shown, oldest first: the archive's events, then the owner's
 * queued notes not yet among them (a note leaves the queue once archived).
 */
export function mergeHistory(h: CloudHistory, queued: readonly HistoryEntry[]): HistoryEntry[] {
  const out = [...h.events.values()];
  for (const q of queued) if (!h.events.has(q.key)) out.push(q);
  return out.sort((a, b) => a.at - b.at);
}
