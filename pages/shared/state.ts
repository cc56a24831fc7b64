// The pet's running state "nibbo.state". Every member the program knows is
// type-checked on the way in: one damaged value (say a text in `born`) is
// repaired to its default instead of spreading NaN through the pages.
import { type StorageLike, pageStorage } from './inject';
import { loadJson, saveJson } from './storage';
import { STORAGE_KEYS } from './storageKeys';
import { isPlainObject, toNumber } from './values';

export const STATE_KEY = STORAGE_KEYS.state;

export interface PetStateRecord {
  /** First start, ms since 1970; 0 until then. */
  born: number;
  pats: number;
  /** Day marker (`todayKey`) of the last first-hello of the day. */
  hello: string;
  /** Day marker of the last late-night remark. */
  late: string;
  intro: boolean;
  /** Remaining order of gift letters: indexes into the configuration's `notes`. */
  queue: number[];
  noteAt: number;
  checkin?: string;
  chirpsMuted?: boolean;
  nightOff?: string;
  leaf?: string;
  coins?: number;
  mem?: Record<string, unknown>;
  /** Members of other versions are kept as stored. */
  [member: string]: unknown;
}

function defaultState(): PetStateRecord {
  return { born: 0, pats: 0, hello: '', late: '', intro: false, queue: [], noteAt: 0 };
}

// Each known member's repair: its value when usable, else undefined (the
// member is left out, so the default applies where there is one). Counts and
// times written as numeric text are read as numbers, so a record damaged that
// way keeps its days together instead of starting over.
type Repair = (v: unknown) => unknown;

const count: Repair = (v) => {
  const n = toNumber(v);
  return n !== null && n >= 0 ? n : undefined;
};
const time: Repair = (v) => {
  const n = count(v);
  return typeof n === 'number' && Number.isSafeInteger(n) ? n : undefined;
};
const text: Repair = (v) => (typeof v === 'string' ? v : undefined);
const flag: Repair = (v) => (typeof v === 'boolean' ? v : undefined);
const indexes: Repair = (v) => (Array.isArray(v) ? v.filter((i) => Number.isSafeInteger(i) && i >= 0) : undefined);

const REPAIRS: Readonly<Record<string, Repair>> = {
  born: time,
  pats: count,
  hello: text,
  late: text,
  intro: flag,
  queue: indexes,
  noteAt: time,
  checkin: text,
  chirpsMuted: flag,
  nightOff: text,
  leaf: text,
  coins: count,
  mem: (v) => (isPlainObject(v) ? v : undefined),
};

/** The defaults overlaid with the stored members that have the right type. */
export function loadState(store: StorageLike | null = pageStorage()): PetStateRecord {
  const state = defaultState();
  const stored = loadJson(STATE_KEY, null, store);
  if (!isPlainObject(stored)) return state;
  for (const [key, value] of Object.entries(stored)) {
    if (key === '__proto__') continue;
    const repair = Object.hasOwn(REPAIRS, key) ? REPAIRS[key]! : (v: unknown) => v;
    const repaired = repair(value);
    if (repaired !== undefined) state[key] = repaired;
  }
  return state;
}

export function saveState(state: PetStateRecord, store: StorageLike | null = pageStorage()): void {
  saveJson(STATE_KEY, state, store);
}
