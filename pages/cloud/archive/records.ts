// The archive's records: rows of the "rows" store, the sync state of a
// scope, queued cloud messages, the status record, and the contexts their
// seals are bound to. Readers take nothing stored on trust. DOM-free.
import { isPlainObject } from '../../shared';
import { isUuid } from '../seal';

export const MSG_TOO_LARGE = 'Interaction is too large to sync.';
export const MSG_INVALID_RECORD = 'Invalid archive record.';
export const MSG_INVALID_TIME = 'Invalid archive event time.';
export const MSG_INVALID_INTERACTION = 'Invalid archive interaction.';
export const MSG_ARCHIVE_CHANGED = 'The archive changed. Refresh before syncing.';

/** The longest sealed event, stored or opened. */
export const EVENT_LONGEST = 6400;
/** The latest time a JavaScript date can hold. */
export const LATEST_TIME = 8_640_000_000_000_000;
/** Events uploaded per `append`, queued messages turned into rows per run. */
export const UPLOAD_BATCH = 24;
/** Rows delivered to the pet per run. */
export const DELIVERY_BATCH = 32;
/** Times a delivery is tried before the row is given up as delivered with its error. */
export const DELIVERY_ATTEMPTS = 5;
/** The least time between two snapshots unless messages are sent. */
export const SNAPSHOT_SPACING_MS = 45_000;
export const SNAPSHOT_POLICY = 2;
/** An event is old, and only counted, from this age. */
export const OLD_EVENT_MS = 14 * 24 * 3600_000;
/** A partner event further ahead than this is not delivered. */
export const FUTURE_SLACK_MS = 3600_000;

export type EventKind = 'event' | 'live';

/** The scope of an imported backup's events. */
export const portableScope = (pair: string): string => `portable|${pair}`;

/** The context an event or live message is sealed under. */
export const eventContext = (pair: string, actor: string, id: string, kind: EventKind): string[] => ['record', pair, actor, id, kind];

/** The context of an account's snapshot. */
export const snapshotContext = (pair: string, account: string, id: string): string[] => ['record', pair, account, id, 'snapshot'];

export const archiveKeyContext = (pair: string): string[] => ['archive', pair];

export interface ArchiveRow {
  scope: string;
  id: string;
  seq?: number;
  actor: string;
  cipher: string;
  at?: number;
  pending: 0 | 1;
  /** Equal to `seq` while the event still has to reach the pet. */
  delivery?: number;
  /** Failed deliveries so far, and the last failure's message. */
  attempts?: number;
  deliveryError?: string;
  /** Every other member the relay sent is kept. */
  [member: string]: unknown;
}

export interface PendingSnapshot {
  id: string;
  rev: number;
  cipher: string;
  hash: string;
  policy: number;
  delivered: number;
}

export interface SyncState {
  generation: string | null;
  cursor: number;
  delivered: number;
  baselineDelivered: number;
  rev: number;
  confirmed: number;
  baseline: string;
  choice: 'restore' | 'keep' | null;
  pendingSnapshot: PendingSnapshot | null;
  snapshotPaused: boolean;
  snapshotAfter: number;
  conflict: boolean;
}

export const freshSync = (generation: string | null = null): SyncState => ({
  generation,
  cursor: 0,
  delivered: 0,
  baselineDelivered: 0,
  rev: 0,
  confirmed: 0,
  baseline: '',
  choice: null,
  pendingSnapshot: null,
  snapshotPaused: false,
  snapshotAfter: 0,
  conflict: false,
});

const count = (v: unknown): number => (typeof v === 'number' && Number.isSafeInteger(v) && v >= 0 ? v : 0);

function readPendingSnapshot(v: unknown): PendingSnapshot | null {
  if (!isPlainObject(v) || !isUuid(v.id) || typeof v.cipher !== 'string' || typeof v.hash !== 'string') return null;
  return { id: v.id, rev: count(v.rev), cipher: v.cipher, hash: v.hash, policy: count(v.policy), delivered: count(v.delivered) };
}

/** The stored sync state with every member repaired to its default when unusable. */
export function readSync(v: unknown): SyncState {
  if (!isPlainObject(v)) return freshSync();
  return {
    generation: isUuid(v.generation) ? v.generation : null,
    cursor: count(v.cursor),
    delivered: count(v.delivered),
    baselineDelivered: count(v.baselineDelivered),
    rev: count(v.rev),
    confirmed: count(v.confirmed),
    baseline: typeof v.baseline === 'string' ? v.baseline : '',
    choice: v.choice === 'restore' || v.choice === 'keep' ? v.choice : null,
    pendingSnapshot: readPendingSnapshot(v.pendingSnapshot),
    snapshotPaused: v.snapshotPaused === true,
    snapshotAfter: count(v.snapshotAfter),
    conflict: v.conflict === true,
  };
}

/** A row as stored, or null when it is not one (such rows are skipped). */
export function readRow(v: unknown): ArchiveRow | null {
  if (!isPlainObject(v) || typeof v.scope !== 'string' || typeof v.id !== 'string' || typeof v.actor !== 'string' || typeof v.cipher !== 'string') return null;
  return v as ArchiveRow;
}

/** A queued cloud message: {account, pair, at, message}. */
export interface QueuedMessage {
  id: string;
  account: string;
  pair: string;
  at: number;
  message: Record<string, unknown>;
}

export function readQueued(id: string, v: unknown): QueuedMessage | null {
  if (!isUuid(id) || !isPlainObject(v) || !isUuid(v.account) || !isUuid(v.pair) || !isPlainObject(v.message)) return null;
  const at = v.at;
  if (typeof at !== 'number' || !Number.isSafeInteger(at) || at < 0 || at > LATEST_TIME) return null;
  return { id, account: v.account, pair: v.pair, at, message: v.message };
}

/** The status record "nibbo.cloud.status". */
export interface CloudStatus {
  confirmed: number;
  conflict?: boolean;
  error?: string;
}

export function readStatus(v: unknown): CloudStatus {
  if (!isPlainObject(v)) return { confirmed: 0 };
  const out: CloudStatus = { confirmed: count(v.confirmed) };
  if (typeof v.conflict === 'boolean') out.conflict = v.conflict;
  if (typeof v.error === 'string' && v.error) out.error = v.error;
  return out;
}
