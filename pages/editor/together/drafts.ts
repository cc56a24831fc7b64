// The Together page's drafts for the active pair: the unsent message, the
// owner's notes and the archived history shown so far, and a one-time
// notice. A different pair gets a fresh record, so nothing typed for one
// partner reaches another. Kept in memory only, for as long as the editor
// page lives.
import { emptyCloudHistory, type ArchiveReader, type CloudHistory } from './cloudHistory';
import type { DeliveryState, HistoryEntry } from './history';

export interface TogetherDrafts {
  pair: string | null;
  message: { text: string };
  /** The message field had the focus when the page was last drawn. */
  typing?: boolean;
  /** Free-form drafts of the page's other parts (sky notes, memories). */
  sky: Record<string, unknown>;
  memory: Record<string, unknown>;
  /** The owner's notes shown before, by id. */
  own: Map<string, HistoryEntry>;
  /** The delivery state of the owner's latest note when last shown. */
  latest: DeliveryState | undefined;
  notice: string | null;
  /** A cloud pair's archived history shown so far, and the reader it comes through (once asked for). */
  cloud: CloudHistory;
  reader?: Promise<ArchiveReader | null>;
}

let drafts: TogetherDrafts | null = null;

export function draftsFor(pair: string | null): TogetherDrafts {
  if (!drafts || drafts.pair !== pair) {
    drafts = { pair, message: { text: '' }, typing: false, sky: {}, memory: {}, own: new Map(), latest: undefined, notice: null, cloud: emptyCloudHistory() };
  }
  return drafts;
}
