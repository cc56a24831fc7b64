// Every key the pages keep in local storage, in one table. A new key goes
// here, with what it holds and the function that turns whatever is stored
// into a usable value; code names keys through this table, never as text.
// Readers of the larger records live beside their types and are named here;
// the small ones are below. DOM-free: the readers take values, not storage.
import { isPlainObject } from './values';

export const STORAGE_KEYS = Object.freeze({
  /** The owner's configuration: `loadConfig` / `normaliseConfig` (config.ts). */
  config: 'nibbo.cfg',
  /** The pet's running state: `loadState` (state.ts). */
  state: 'nibbo.state',
  /** The owner's reminders: `loadReminders` (reminders.ts). */
  reminders: 'nibbo.rem',
  /** Reminders set for the partner: `loadSentReminders` (reminders.ts). */
  sentReminders: 'nibbo.remOut',
  /** Tasks shared with the partner, tombstones included: `loadTasks` (tasks.ts). */
  tasks: 'nibbo.tasks',
  /** The owner's own tasks: `loadPersonalTasks` (tasks.ts). */
  personalTasks: 'nibbo.personalTasks',
  /** Do not disturb, JSON true or absent: `storedFlag`. */
  dnd: 'nibbo.dnd',
  /** The focus session under way: `storedFocus`. */
  focus: 'nibbo.focus',
  /** The owner's place for the weather: `readWeatherPlace` (weather folder). */
  weather: 'nibbo.weather',
  /** The editor asks the desk to show the pet or send it home: `deskRequest`. */
  deskRequest: 'nibbo.desk.request',
  /** A one-shot command for the pet page (a gift opened, …); the page reloads. */
  command: 'nibbo.cmd',
  /** The active cloud pair {relay, pair, account, role, connected}: `readProfilePointer` (cloud folder). */
  cloudProfile: 'nibbo.cloud.profile',
  /** The account that owns this computer's pet data (JSON text of its id): `ownerCheck` (cloud folder). */
  cloudOwner: 'nibbo.cloud.owner',
  /** Queued cloud messages are this prefix and a UUID, each {account, pair, at, message}. */
  cloudOutPrefix: 'nibbo.cloud.out.',
  /** Ids of partner messages already delivered from the cloud archive. */
  cloudDelivered: 'nibbo.cloud.delivered',
  /** Partner moments waiting to be played on the desk. */
  pending: 'nibbo.pending',
  /** The owner's own service settings: `loadEffectiveService` (cloud folder). */
  cloudService: 'nibbo.cloud.service',
  /** The account session: `readSession` (cloud folder). */
  cloudSession: 'nibbo.cloud.session',
  /** The archive sync's status, dropped with the session when the service changes. */
  cloudStatus: 'nibbo.cloud.status',
  /** Written when the cloud side has news to deliver. */
  cloudChanged: 'nibbo.cloud.changed',
  /** What waits to go to the partner. */
  outbox: 'nibbo.outbox',
  /** The pairing with a partner, and whether delivery from it is paused. */
  pair: 'nibbo.pair',
  pairPaused: 'nibbo.pair.paused',
  /** A forgotten legacy pair's room to wipe at the relay: {room, url, role}. */
  wipe: 'nibbo.wipe',
  /** Delivery ids of legacy messages already filed, with their send times. */
  seen: 'nibbo.seen2',
  /** A question for the pet to ask on the desk (text). */
  ask: 'nibbo.ask',
  /** The pet page's answer to a "nibbo.ask" request: {id, status}. */
  askStatus: 'nibbo.ask.status',
  /** The editor's panel theme, "system", "light" or "dark": `readTheme` (editor folder). */
  theme: 'nibbo.theme',
  /** The gift being prepared, stored as typed: `loadDraft` (editor folder). */
  giftDraft: 'nibbo.giftDraft',
  /** The partner link's state and the partner's last profile. */
  link: 'nibbo.link',
  partner: 'nibbo.partner',
  /** Partner messages received, and those sent that were delivered. */
  inbox: 'nibbo.inbox',
  /** Ids of received notes the owner put aside (an id, or the note's time without one). */
  whispersDeferred: 'nibbo.whispersDeferred',
  outboxSent: 'nibbo.outbox.sent',
  /** The memory jar's counts and its keepsakes. */
  jar: 'nibbo.jar',
  keepsakes: 'nibbo.keepsakes',
  /** Written when the message history or the outgoing queue changed. */
  cloudHistoryChanged: 'nibbo.cloud.historyChanged',
  cloudOutgoingChanged: 'nibbo.cloud.outgoingChanged',
} as const);

export type StorageKeyName = keyof typeof STORAGE_KEYS;
export type StorageKey = (typeof STORAGE_KEYS)[StorageKeyName];

/** A focus session survives a reload for this long after its end (ms). */
export const FOCUS_KEEP_MS = 60 * 60 * 1000;

/** A focus session as stored; its other members belong to the focus feature. */
export interface StoredFocus {
  phase: string;
  until: number;
  [member: string]: unknown;
}

/** The JSON text parsed, or null when absent or not JSON. */
export function parseStored(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** A stored flag: only JSON true is on. */
export function storedFlag(value: unknown): boolean {
  return value === true;
}

/** The stored focus session, or null when unusable or ended more than `FOCUS_KEEP_MS` before `now`. */
export function storedFocus(value: unknown, now: number): StoredFocus | null {
  if (!isPlainObject(value)) return null;
  const { phase, until } = value;
  if (typeof phase !== 'string' || typeof until !== 'number' || !Number.isFinite(until)) return null;
  return now - until < FOCUS_KEEP_MS ? (value as StoredFocus) : null;
}

export type DeskRequestAction = 'show' | 'home';

/** The action of a desk request made within `maxAgeMs` of `now` (either side), else null. */
export function deskRequest(value: unknown, now: number, maxAgeMs: number): DeskRequestAction | null {
  if (!value || typeof value !== 'object') return null;
  const { action, at } = value as { action?: unknown; at?: unknown };
  if (action !== 'show' && action !== 'home') return null;
  if (typeof at !== 'number' || !Number.isFinite(at) || Math.abs(now - at) > maxAgeMs) return null;
  return action;
}

/** The user a stored cloud session belongs to, or null. */
export function sessionUser(value: unknown): string | null {
  if (!value || typeof value !== 'object') return null;
  const user = (value as { user?: unknown }).user;
  return typeof user === 'string' && user !== '' ? user : null;
}
