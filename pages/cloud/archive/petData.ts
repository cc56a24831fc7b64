// Pet data: the twelve backed-up local records as one object, its hash, the
// check and clean that every restored copy passes, and applying it with
// all twelve keys written or none. DOM-free.
import {
  JAR_KINDS, STORAGE_KEYS, isPlainObject, loadJson, loadText, normaliseConfig, normaliseReminder, normaliseTask,
  toHex, type StorageLike,
} from '../../shared';
import { sha256 } from '../seal';
import type { PartnerRules } from './partnerRules';
import { LATEST_TIME } from './records';

export const MSG_INVALID_PET_DATA = 'Invalid pet data.';
export const MSG_INVALID_PET_STATE = 'Invalid pet state.';
export const MSG_INVALID_JAR = 'Invalid Memory Jar.';
export const MSG_INVALID_INBOX = 'Invalid inbox.';
export const MSG_INVALID_SKY_NOTE = 'Invalid sky note.';
export const MSG_INVALID_KEEPSAKE = 'Invalid keepsake.';
export const MSG_INVALID_PENDING = 'Invalid pending interaction.';
export const MSG_PET_DATA_TOO_LARGE = 'Pet data is too large to back up.';
/** The longest pet data backed up, in UTF-8 bytes of its JSON. */
export const PET_DATA_LONGEST = 280_000;

/** The backed-up keys, in their order. */
export const BACKED_UP_KEYS = [
  STORAGE_KEYS.config, STORAGE_KEYS.state, STORAGE_KEYS.jar, STORAGE_KEYS.reminders, STORAGE_KEYS.sentReminders,
  STORAGE_KEYS.tasks, STORAGE_KEYS.personalTasks, STORAGE_KEYS.giftDraft, STORAGE_KEYS.inbox, STORAGE_KEYS.pending,
  STORAGE_KEYS.partner, STORAGE_KEYS.cloudDelivered,
] as const;

/** The members of "nibbo.state" that travel; the rest stays on this computer. */
export const BACKED_UP_STATE = ['born', 'intro', 'queue', 'pats', 'chirpsMuted', 'coins', 'leaf'] as const;

export type PetData = Record<string, unknown>;

const backedUpState = (state: Record<string, unknown>): Record<string, unknown> => {
  const out: Record<string, unknown> = {};
  for (const k of BACKED_UP_STATE) if (Object.hasOwn(state, k)) out[k] = state[k];
  return out;
};

/** The pet data of this computer's records. */
export function collectPetData(store: StorageLike | null): PetData {
  const data: PetData = {};
  for (const key of BACKED_UP_KEYS) {
    const v = loadJson(key, null, store);
    if (v === null) continue;
    if (key === STORAGE_KEYS.state) {
      if (isPlainObject(v)) data[key] = backedUpState(v);
    } else {
      data[key] = v;
    }
  }
  return data;
}

/** Lower-case hexadecimal SHA-256 of the data's compact JSON, members in the order they stand. */
export async function petDataHash(data: PetData): Promise<string> {
  return toHex(await sha256(new TextEncoder().encode(JSON.stringify(data))));
}

/** The data's size as backed up; "Pet data is too large to back up." past the limit. */
export function checkPetDataSize(data: PetData): void {
  if (new TextEncoder().encode(JSON.stringify(data)).length > PET_DATA_LONGEST) throw new Error(MSG_PET_DATA_TOO_LARGE);
}

const LISTS: Readonly<Record<string, number>> = {
  [STORAGE_KEYS.reminders]: 120,
  [STORAGE_KEYS.sentReminders]: 120,
  [STORAGE_KEYS.tasks]: 120,
  [STORAGE_KEYS.personalTasks]: 120,
  [STORAGE_KEYS.inbox]: 120,
  [STORAGE_KEYS.pending]: 120,
  [STORAGE_KEYS.cloudDelivered]: 400,
};

const PENDING_SCENES: ReadonlySet<unknown> = new Set([
  'chest', 'ack', 'theirweather', 'r_pat', 'r_needhug', 'r_kiss', 'r_hug', 'r_love', 'r_miss', 'r_think', 'r_sorry', 'r_gift', 'goodnight',
]);

const JAR_KIND_KEYS: ReadonlySet<string> = new Set(JAR_KINDS.map((k) => k.key));
const MIXED_KINDS: ReadonlySet<string> = new Set(JAR_KINDS.filter((k) => k.source === 'mixed').map((k) => k.key));
const DAY_INDEX = /^-?\d{1,8}$/;

const isCount = (v: unknown): boolean => typeof v === 'number' && Number.isSafeInteger(v) && v >= 0;
const isTime = (v: unknown): boolean => isCount(v) && (v as number) <= LATEST_TIME;

function isCountMap(v: unknown, kinds: ReadonlySet<string> = JAR_KIND_KEYS): boolean {
  return isPlainObject(v) && Object.entries(v).every(([k, n]) => kinds.has(k) && isCount(n));
}

function isDays(v: unknown, kinds?: ReadonlySet<string>, longest = Infinity): boolean {
  if (!isPlainObject(v)) return false;
  const days = Object.entries(v);
  return days.length <= longest && days.every(([k, m]) => DAY_INDEX.test(k) && isCountMap(m, kinds));
}

function validJar(jar: Record<string, unknown>): boolean {
  if (!isTime(jar.since)) return false;
  if (jar.totals !== undefined && !isCountMap(jar.totals)) return false;
  if (jar.byDay !== undefined && !isDays(jar.byDay)) return false;
  if (jar.firsts !== undefined && !(isPlainObject(jar.firsts) && Object.values(jar.firsts).every(isTime))) return false;
  const p = jar.pending;
  if (p !== undefined && p !== null) {
    if (!isPlainObject(p) || typeof p.kind !== 'string' || !JAR_KIND_KEYS.has(p.kind) || ![10, 100, 1000].includes(p.n as number)) return false;
  }
  const s = jar.sources;
  if (s !== undefined) {
    if (!isPlainObject(s) || !isTime(s.since)) return false;
    for (const [k, part] of Object.entries(s)) {
      if (k === 'since') continue;
      if (k !== 'together' && k !== 'personal') return false;
      if (!isPlainObject(part) || !isCountMap(part.totals, MIXED_KINDS) || !isDays(part.byDay, MIXED_KINDS, 366)) return false;
    }
  }
  return true;
}

function checkInbox(list: unknown[], rules: PartnerRules): void {
  for (const e of list) {
    if (!isPlainObject(e) || typeof e.t !== 'string' || e.t.length > 180 || typeof e.at !== 'number' || !Number.isFinite(e.at)) {
      throw new Error(MSG_INVALID_INBOX);
    }
    if (e.trace !== undefined && (e.tone !== 'tender' || !rules.validTrace(e.trace))) throw new Error(MSG_INVALID_SKY_NOTE);
    if (e.keepsake !== undefined && (e.tone !== 'tender' || !rules.validKeepsake(e.keepsake))) throw new Error(MSG_INVALID_KEEPSAKE);
  }
}

const cleanList = <T>(v: unknown[], normalise: (e: unknown) => T | null): T[] => v.map(normalise).filter((e): e is T => e !== null);

/** The data checked (the first failing rule gives the message) and cleaned; members it does not know are left out. */
export function checkPetData(data: unknown, rules: PartnerRules): PetData {
  if (!isPlainObject(data)) throw new Error(MSG_INVALID_PET_DATA);
  for (const key of BACKED_UP_KEYS) {
    if (!Object.hasOwn(data, key)) continue;
    const v = data[key];
    const longest = LISTS[key];
    const ok = longest !== undefined ? Array.isArray(v) && v.length <= longest : isPlainObject(v);
    if (!ok) throw new Error(MSG_INVALID_PET_DATA);
  }
  const state = data[STORAGE_KEYS.state] as Record<string, unknown> | undefined;
  if (state && state.queue !== undefined) {
    const q = state.queue;
    if (!Array.isArray(q) || q.length > 120 || !q.every(isCount)) throw new Error(MSG_INVALID_PET_STATE);
  }
  const jar = data[STORAGE_KEYS.jar] as Record<string, unknown> | undefined;
  if (jar && !validJar(jar)) throw new Error(MSG_INVALID_JAR);
  const inbox = data[STORAGE_KEYS.inbox] as unknown[] | undefined;
  if (inbox) checkInbox(inbox, rules);
  const pending = data[STORAGE_KEYS.pending] as unknown[] | undefined;
  if (pending && !pending.every((e) => isPlainObject(e) && PENDING_SCENES.has(e.scene))) throw new Error(MSG_INVALID_PENDING);

  const out: PetData = {};
  for (const key of BACKED_UP_KEYS) {
    if (!Object.hasOwn(data, key)) continue;
    const v = data[key];
    switch (key) {
      case STORAGE_KEYS.config:
      case STORAGE_KEYS.giftDraft:
        out[key] = normaliseConfig(v);
        break;
      case STORAGE_KEYS.state:
        out[key] = backedUpState(v as Record<string, unknown>);
        break;
      case STORAGE_KEYS.reminders:
      case STORAGE_KEYS.sentReminders:
        out[key] = cleanList(v as unknown[], normaliseReminder);
        break;
      case STORAGE_KEYS.tasks:
      case STORAGE_KEYS.personalTasks:
        out[key] = cleanList(v as unknown[], normaliseTask);
        break;
      default:
        out[key] = v;
    }
  }
  return out;
}

/**
 * Writes cleaned pet data over the twelve records: each present key
 * written, each absent one removed, the state's local members kept. When
 * any write fails every key is put back as it was and the apply fails.
 * `after` runs once all are written (the profile pointer), then the pet
 * window is told to reload.
 */
export function applyPetData(store: StorageLike | null, data: PetData, after: (() => void) | null = null): void {
  if (!store) throw new Error(MSG_INVALID_PET_DATA);
  const kept = new Map<string, string | null>(BACKED_UP_KEYS.map((k) => [k, loadText(k, store)]));
  const texts = new Map<string, string | null>();
  for (const key of BACKED_UP_KEYS) {
    if (!Object.hasOwn(data, key)) {
      texts.set(key, null);
      continue;
    }
    let value = data[key];
    if (key === STORAGE_KEYS.state) {
      const current = loadJson(key, null, store);
      const local = isPlainObject(current) ? Object.entries(current).filter(([k]) => !(BACKED_UP_STATE as readonly string[]).includes(k)) : [];
      if (local.length) value = { queue: [], ...(value as object), ...Object.fromEntries(local) };
    }
    texts.set(key, JSON.stringify(value));
  }
  try {
    for (const [key, text] of texts) {
      if (text === null) store.removeItem(key);
      else store.setItem(key, text);
      if (store.getItem(key) !== text) throw new Error(MSG_INVALID_PET_DATA);
    }
  } catch (e) {
    for (const [key, text] of kept) {
      try {
        if (text === null) store.removeItem(key);
        else store.setItem(key, text);
      } catch {
        // the write that failed was refused; the others are back
      }
    }
    throw e;
  }
  after?.();
  try {
    store.setItem(STORAGE_KEYS.command, `cloud-restore:${crypto.randomUUID()}`);
  } catch {
    // the pet window also rebuilds on the records' own change events
  }
}
