import { emptyRecord } from '../../shared';

/** Names of the day counters the pet keeps. */
export const MEMORY_COUNTERS = [
  'pats',
  'pokes',
  'ignores',
  'explore',
  'nap',
  'zoomies',
  'butterfly',
  'water',
  'stretch',
  'kisses',
  'hugs',
  'gifts',
  'notes',
  'sent',
  'focus',
] as const;
export type MemoryCounter = (typeof MEMORY_COUNTERS)[number];

/** The memory as stored inside the state record under `mem`. */
export interface MemoryRecord {
  date: string;
  day: Partial<Record<MemoryCounter, number>>;
  yday: Partial<Record<MemoryCounter, number>>;
  spots: Record<string, number>;
  wary: { x: number; until: number } | null;
  home: number | null;
  gifts: Record<string, { n: number; at: number }>;
  rare: Record<string, number>;
}

/** A stored state record with a memory in it; its other members are kept as they are. */
export interface StateWithMemory {
  mem?: unknown;
  [key: string]: unknown;
}

export interface MemoryDeps {
  /** Wall clock in ms. */
  now: () => number;
  /** Writes the whole state record (the memory rides inside it). */
  save: () => void;
  /** Runs `fn` once after `ms`; returns a way to cancel it. */
  schedule?: (fn: () => void, ms: number) => () => void;
  /**
   * The page whose hiding (close, reload, navigation) writes pending changes;
   * the current window by default, none with null.
   */
  page?: PageEvents | null;
}

/** The pet's memory of days, places and gifts. */
export interface PetMemory {
  readonly rec: MemoryRecord;
  bump(name: MemoryCounter, n?: number): void;
  count(scene: string): void;
  day(): Partial<Record<MemoryCounter, number>>;
  yesterday(): Record<MemoryCounter, number>;
  pat(x: number): void;
  favourite(): number | null;
  landedHard(x: number): void;
  wary(): { x: number; r: number } | null;
  avoid(): Array<{ x: number; r: number }>;
  home(): number | null;
  setHome(x: number): void;
  gift(id: string): void;
  favouriteGift(): string | null;
  giftToday(): string | null;
  rare(name: string, days: number): boolean;
  happened(name: string): void;
  /** Writes any change still waiting for the throttle window. */
  flush(): void;
  /** A change is waiting to be written. */
  pending(): boolean;
}

const SAVE_GAP_MS = 10_000;
const MAX_SPOTS = 30;
const DAY_MS = 86_400_000;
const COUNTED_SCENES = new Set(['explore', 'nap', 'zoomies', 'butterfly']);

function isObj(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function finite(v: unknown): v is number {
  return typeof v === 'number' && Number.isFinite(v);
}

function counters(v: unknown): Partial<Record<MemoryCounter, number>> {
  const out: Partial<Record<MemoryCounter, number>> = {};
  if (!isObj(v)) return out;
  for (const name of MEMORY_COUNTERS) {
    const n = v[name];
    if (finite(n) && n >= 0) out[name] = n;
  }
  return out;
}

/** Repairs a stored memory: parts of the wrong type become empty. */
export function normaliseMemory(v: unknown): MemoryRecord {
  const m = isObj(v) ? v : {};
  const spots = emptyRecord<number>();
  if (isObj(m.spots)) {
    for (const [k, n] of Object.entries(m.spots)) {
      if (/^-?\d+$/.test(k) && finite(n) && n > 0) spots[k] = n;
    }
  }
  const gifts = emptyRecord<{ n: number; at: number }>();
  if (isObj(m.gifts)) {
    for (const [k, g] of Object.entries(m.gifts)) {
      if (isObj(g) && finite(g.n) && finite(g.at)) gifts[k] = { n: g.n, at: g.at };
    }
  }
  const rare = emptyRecord<number>();
  if (isObj(m.rare)) {
    for (const [k, at] of Object.entries(m.rare)) if (finite(at)) rare[k] = at;
  }
  const wary = isObj(m.wary) && finite(m.wary.x) && finite(m.wary.until) ? { x: m.wary.x, until: m.wary.until } : null;
  return {
    date: typeof m.date === 'string' ? m.date : '',
    day: counters(m.day),
    yday: counters(m.yday),
    spots,
    wary,
    home: finite(m.home) ? Math.round(m.home) : null,
    gifts,
    rare,
  };
}

function defaultSchedule(fn: () => void, ms: number): () => void {
  const id = setTimeout(fn, ms);
  return () => clearTimeout(id);
}

/**
 * The memory over a stored state record. Saves are throttled to one per
 * 10 s; a change inside the window is written by a trailing save when the
 * window ends, so the last changes before a quiet spell or a reload are not
 * lost (`flush` writes them at once, for page hide and reload).
 */
export function createMemory(st: StateWithMemory, deps: MemoryDeps): PetMemory {
  const rec = normaliseMemory(st.mem);
  st.mem = rec;
  const schedule = deps.schedule ?? defaultSchedule;
  let lastSave = -Infinity;
  let dirty = false;
  let cancelTrailing: (() => void) | null = null;

  const writeNow = (): void => {
    if (cancelTrailing) {
      cancelTrailing();
      cancelTrailing = null;
    }
    dirty = false;
    lastSave = deps.now();
    st.mem = rec;
    deps.save();
  };

  const changed = (): void => {
    const t = deps.now();
    if (t - lastSave > SAVE_GAP_MS) {
      writeNow();
      return;
    }
    dirty = true;
    if (!cancelTrailing) {
      cancelTrailing = schedule(
        () => {
          cancelTrailing = null;
          if (dirty) writeNow();
        },
        Math.max(0, lastSave + SAVE_GAP_MS - t) + 1,
      );
    }
  };

  const today = (): string => new Date(deps.now()).toDateString();

  const roll = (): void => {
    const d = today();
    if (rec.date !== d) {
      // Yesterday is the last day that counted anything.
      if (Object.keys(rec.day).length > 0) rec.yday = rec.day;
      rec.day = {};
      rec.date = d;
    }
  };

  const mem: PetMemory = {
    rec,
    bump(name, n = 1) {
      roll();
      rec.day[name] = (rec.day[name] ?? 0) + n;
      changed();
    },
    count(scene) {
      if (COUNTED_SCENES.has(scene)) mem.bump(scene as MemoryCounter);
    },
    day() {
      roll();
      return rec.day;
    },
    yesterday() {
      roll();
      const out = {} as Record<MemoryCounter, number>;
      for (const name of MEMORY_COUNTERS) out[name] = rec.yday[name] ?? 0;
      return out;
    },
    pat(x) {
      const key = String(Math.round(x / 120));
      rec.spots[key] = (rec.spots[key] ?? 0) + 1;
      const keys = Object.keys(rec.spots);
      if (keys.length > MAX_SPOTS) {
        let least = keys[0]!;
        for (const k of keys) if (k !== key && rec.spots[k]! < rec.spots[least]!) least = k;
        if (least === key) least = keys.find((k) => k !== key)!;
        delete rec.spots[least];
      }
      changed();
    },
    favourite() {
      let best: string | null = null;
      for (const [k, n] of Object.entries(rec.spots)) {
        if (n > 7 && (best === null || n > rec.spots[best]!)) best = k;
      }
      return best === null ? null : Number(best) * 120;
    },
    landedHard(x) {
      rec.wary = { x, until: deps.now() + DAY_MS };
      changed();
    },
    wary() {
      return rec.wary && deps.now() < rec.wary.until ? { x: rec.wary.x, r: 70 } : null;
    },
    avoid() {
      const w = mem.wary();
      return w ? [w] : [];
    },
    home() {
      return rec.home;
    },
    setHome(x) {
      rec.home = Math.round(x);
      changed();
    },
    gift(id) {
      if (typeof id !== 'string' || id === '') return;
      const g = rec.gifts[id] ?? { n: 0, at: 0 };
      rec.gifts[id] = { n: g.n + 1, at: deps.now() };
      changed();
    },
    favouriteGift() {
      const limit = deps.now() - 3 * DAY_MS;
      let best: string | null = null;
      for (const [id, g] of Object.entries(rec.gifts)) {
        if (g.n >= 2 && g.at < limit && (best === null || g.n > rec.gifts[best]!.n)) best = id;
      }
      return best;
    },
    giftToday() {
      const d = today();
      for (const [id, g] of Object.entries(rec.gifts)) if (new Date(g.at).toDateString() === d) return id;
      return null;
    },
    rare(name, days) {
      const at = rec.rare[name];
      return at === undefined || deps.now() - at > days * DAY_MS;
    },
    happened(name) {
      rec.rare[name] = deps.now();
      writeNow();
    },
    flush() {
      if (dirty) writeNow();
    },
    pending() {
      return dirty;
    },
  };
  const page = deps.page === undefined ? currentWindow() : deps.page;
  if (page) flushMemoryOnHide(page, mem);
  return mem;
}

function currentWindow(): PageEvents | null {
  const w = (globalThis as { window?: PageEvents }).window;
  return w && typeof w.addEventListener === 'function' ? w : null;
}

/** Something with page life-cycle events (the window). */
export interface PageEvents {
  addEventListener(type: 'pagehide' | 'beforeunload', fn: () => void): void;
  removeEventListener(type: 'pagehide' | 'beforeunload', fn: () => void): void;
}

/** Writes pending memory when the page goes away; returns the undo. */
export function flushMemoryOnHide(page: PageEvents, mem: PetMemory): () => void {
  const flush = (): void => mem.flush();
  page.addEventListener('pagehide', flush);
  page.addEventListener('beforeunload', flush);
  return () => {
    page.removeEventListener('pagehide', flush);
    page.removeEventListener('beforeunload', flush);
  };
}
