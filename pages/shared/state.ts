// The pet's running state "nibbo.state". Every member the program knows is
// type-checked on the way in: one damaged value (say a text in `born`) is
// repaired to its default instead of spreading NaN through the pages.
import { type StorageLike, pageStorage } from './inject';
import { loadJson, saveJson } from './storage';
import { isPlainObject } from './values';

export const STATE_KEY = 'nibbo.state';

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

const count = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;
const text = (v: unknown): v is string => typeof v === 'string';

// What each known member must be; a stored value failing its check is left out
// (so the default applies where there is one).
const CHECKS: Readonly<Record<string, (v: unknown) => boolean>> = {
  born: (v) => count(v) && Number.isSafeInteger(v),
  pats: count,
  hello: text,
  late: text,
  intro: (v) => typeof v === 'boolean',
  noteAt: count,
  checkin: text,
  chirpsMuted: (v) => typeof v === 'boolean',
  nightOff: text,
  leaf: text,
  coins: count,
  mem: isPlainObject,
};

/** The defaults overlaid with the stored members that have the right type. */
export function loadState(store: StorageLike | null = pageStorage()): PetStateRecord {
  const state = defaultState();
  const stored = loadJson(STATE_KEY, null, store);
  if (!isPlainObject(stored)) return state;
  for (const [key, value] of Object.entries(stored)) {
    if (key === '__proto__') continue;
    if (key === 'queue') {
      if (Array.isArray(value)) state.queue = value.filter((i): i is number => Number.isSafeInteger(i) && (i as number) >= 0);
      continue;
    }
    const check = CHECKS[key];
    if (check && !check(value)) continue;
    state[key] = value;
  }
  return state;
}

export function saveState(state: PetStateRecord, store: StorageLike | null = pageStorage()): void {
  saveJson(STATE_KEY, state, store);
}
