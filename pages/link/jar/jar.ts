// DOM-free. The memory jar: moments counted once per id in "nibbo.jar", by day
// and in all, shared with the partner or the owner's alone, and the
// milestones they reach. Both windows count; every change is one
// read-change-write under the "nibbo.jar" lock, so the windows take turns,
// and it starts only once the last holder's record has reached this window.
import { isPlainObject, loadJson, newId, saveJson, STORAGE_KEYS, type StorageLike } from '../../shared';
import { withLock, type LockManagerLike } from '../../cloud';
import type { JarCountOptions, JarMilestone, PartnerJar } from '../port';
import {
  COUNTED_KINDS,
  DAYS_KEPT,
  dayIndex,
  FIRST_TIMES,
  freshJar,
  IDS_KEPT,
  jarDays,
  MILESTONES,
  MIXED_KINDS,
  normaliseJar,
  type CountMap,
  type DayMap,
  type JarRecord,
} from './record';
import { jarSummary, type JarPeriod, type JarSummary } from './summary';
import { pageWriteMark, type WriteMark } from './writeMark';

export const JAR_LOCK = 'nibbo.jar';
/** How long a lock holder waits for the last holder's record to show in this window. */
export const CATCH_UP_MS = 2000;
const CATCH_UP_POLL_MS = 4;

export interface JarEnv {
  store: StorageLike | null;
  now: () => number;
  /** Makes the jar from the pet's state record when none exists yet (on by default). */
  seed?: boolean;
  /** The cross-window locks; the page's own by default. */
  locks?: LockManagerLike | null;
  /** Where each holder notes the record it left; the page's IndexedDB by default. */
  mark?: WriteMark | null;
  /** How long to wait for that record before taking what is stored (a restore wrote over it). */
  catchUpMs?: number;
}

export interface MemoryJar extends PartnerJar {
  /** Counts one moment; resolves, once written, to whether it counted. */
  jarCount(kind: string, options?: JarCountOptions): Promise<boolean>;
  /** Resolves once every jar write asked for so far has finished. */
  settled(): Promise<void>;
  /** Makes the jar from the pet's state record, only when none exists. */
  seed(): Promise<void>;
  /** Replaces the jar by an empty one starting now (Our jar's memories are elsewhere and stay). */
  startOver(): Promise<void>;
  /** A milestone waits and none was celebrated today. */
  celebrationDue(): boolean;
  summary(period: JarPeriod): JarSummary;
  /** The record as repaired, null while no jar is kept. */
  read(): JarRecord | null;
}

function bump(map: CountMap, kind: string): number {
  map[kind] = (map[kind] ?? 0) + 1;
  return map[kind];
}

/** Counts on `day` when it is recent enough, and drops the days that no longer are. */
function bumpDay(byDay: DayMap, kind: string, day: number, cutoff: number): void {
  for (const k of Object.keys(byDay)) if (Number(k) < cutoff) delete byDay[k];
  if (day >= cutoff) bump((byDay[String(day)] ??= {}), kind);
}

/** The highest day milestone in (reached, days], or null. */
function dueDayMilestone(rec: JarRecord, now: number): number | null {
  const days = jarDays(rec, now);
  const due = MILESTONES.filter((n) => n > rec.dayMilestone && n <= days);
  return due.length ? due[due.length - 1]! : null;
}

/** Applies one count to the record; false when it is not counted. */
export function countInto(rec: JarRecord, kind: string, o: JarCountOptions, now: number): boolean {
  if (!COUNTED_KINDS.has(kind)) return false;
  const at = typeof o.at === 'number' && Number.isFinite(o.at) ? Math.min(o.at, now) : now;
  if (rec.reset && at < rec.since) return false;
  if (o.id !== undefined) {
    if (rec.interactions.includes(o.id)) return false;
    rec.interactions.push(o.id);
    if (rec.interactions.length > IDS_KEPT) rec.interactions.splice(0, rec.interactions.length - IDS_KEPT);
  }
  const day = dayIndex(at);
  const cutoff = dayIndex(now) - DAYS_KEPT;
  const total = bump(rec.totals, kind);
  bumpDay(rec.byDay, kind, day, cutoff);
  if (MIXED_KINDS.has(kind) && (o.source === 'together' || o.source === 'personal')) {
    if (!rec.sources || rec.sources.since !== rec.since) {
      rec.sources = { since: rec.since, together: { totals: {}, byDay: {} }, personal: { totals: {}, byDay: {} } };
    }
    const part = rec.sources[o.source];
    bump(part.totals, kind);
    bumpDay(part.byDay, kind, day, cutoff);
  }
  if (o.first !== undefined && Object.hasOwn(FIRST_TIMES, o.first)) {
    const stored = rec.firsts[o.first];
    if (stored === undefined || at < stored) rec.firsts[o.first] = at;
  }
  if (MILESTONES.includes(total) && rec.celebrated !== dayIndex(now) && rec.pending === null) rec.pending = { kind, n: total };
  return true;
}

/** Marks the celebration of `m` taken today. */
function celebrate(rec: JarRecord, m: JarMilestone, now: number): void {
  if (m.kind === 'days') rec.dayMilestone = Math.max(rec.dayMilestone, m.n);
  rec.pending = null;
  rec.celebrated = dayIndex(now);
}

/** The milestone to celebrate now, or null (one a day at most). */
export function milestoneDue(rec: JarRecord | null, now: number): JarMilestone | null {
  if (!rec || rec.celebrated === dayIndex(now)) return null;
  if (rec.pending) return { ...rec.pending };
  const n = dueDayMilestone(rec, now);
  return n === null ? null : { kind: 'days', n };
}

/** A new jar from the pet's state: today's pet memory and its lifetime pats carried in. */
export function seededJar(state: unknown, now: number): JarRecord {
  const st = isPlainObject(state) ? state : {};
  const born = typeof st.born === 'number' && Number.isFinite(st.born) && st.born >= 0 && st.born <= now ? st.born : now;
  const rec = freshJar(born, now);
  const mem = isPlainObject(st.mem) ? st.mem : {};
  const day = mem.date === new Date(now).toDateString() && isPlainObject(mem.day) ? mem.day : {};
  const today = String(dayIndex(now));
  const counted = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);
  const todays: CountMap = {};
  for (const [from, kind] of [['pats', 'pat'], ['water', 'water'], ['stretch', 'stretch'], ['focus', 'focus']] as const) {
    const n = counted(day[from]);
    if (n > 0) todays[kind] = n;
  }
  if (Object.keys(todays).length) rec.byDay[today] = { ...todays };
  rec.totals = { ...todays };
  const lifetime = counted(st.pats);
  if (lifetime > (rec.totals['pat'] ?? 0)) rec.totals['pat'] = lifetime;
  const pats = rec.totals['pat'] ?? 0;
  if (pats > 0) {
    const personal = { totals: { pat: pats }, byDay: todays['pat'] ? { [today]: { pat: todays['pat'] } } : {} };
    rec.sources = { since: rec.since, together: { totals: {}, byDay: {} }, personal };
  }
  return rec;
}

export function createJar(env: JarEnv): MemoryJar {
  const { store, now } = env;
  const locks = env.locks;
  const mark = env.mark === undefined ? pageWriteMark() : env.mark;
  const catchUpMs = env.catchUpMs ?? CATCH_UP_MS;
  let chain: Promise<unknown> = Promise.resolve();
  // The day this window last took a milestone: one celebration a day even before its mark is written.
  let takenOn: number | null = null;

  const read = (): JarRecord | null => normaliseJar(loadJson(STORAGE_KEYS.jar, null, store), now());
  const write = (rec: JarRecord): void => saveJson(STORAGE_KEYS.jar, rec, store);

  /**
   * The record as the last lock holder left it, once that has reached this
   * window; `behind` when the wait ran out, and what is stored is taken as it is.
   */
  const caughtUp = async (): Promise<{ rec: JarRecord | null; behind: boolean }> => {
    const want = mark ? await mark.latest() : undefined;
    let rec = read();
    if (want === undefined) return { rec, behind: false };
    const until = performance.now() + catchUpMs;
    while ((rec?.stamp ?? null) !== want) {
      if (performance.now() >= until) return { rec, behind: true };
      await new Promise((ok) => setTimeout(ok, CATCH_UP_POLL_MS));
      rec = read();
    }
    return { rec, behind: false };
  };

  /** One read-change-write under the lock; `change` says whether to write. */
  const change = <T>(fn: (rec: JarRecord | null) => { write: JarRecord | null; result: T }, fallback: T): Promise<T> => {
    const run = withLock(JAR_LOCK, async () => {
      const { rec, behind } = await caughtUp();
      const r = fn(rec);
      // After a wait that ran out, what is stored now is the jar: the next holder waits for it, not for the lost mark.
      let left = behind ? (rec?.stamp ?? null) : undefined;
      let result = r.result;
      if (r.write) {
        const stamp = (r.write.stamp = newId());
        write(r.write);
        // A refused write (storage full) leaves the old record in place.
        if (read()?.stamp === stamp) left = stamp;
        else result = fallback;
      }
      if (left !== undefined) await mark?.note(left);
      return result;
    }, locks).catch(() => fallback);
    chain = chain.then(() => run);
    return run;
  };

  const jar: MemoryJar = {
    jarCount(kind, options = {}) {
      return change((rec) => {
        if (!rec) return { write: null, result: false };
        const counted = countInto(rec, kind, options, now());
        return { write: counted ? rec : null, result: counted };
      }, false);
    },
    jarCounts(period) {
      const rec = read();
      if (!rec) return null;
      return { ...(period === 'all' ? rec.totals : rec.byDay[String(dayIndex(now()))] ?? {}) };
    },
    takeMilestone() {
      // The desk decides at once within its frame, and marks it only under the
      // lock: a write outside it could carry a record read before the other
      // window's latest count reached this one, and lose that count.
      const rec = read();
      const m = milestoneDue(rec, now());
      const day = dayIndex(now());
      if (!rec || !m || takenOn === day) return null;
      takenOn = day;
      void change((again) => {
        if (!again || again.celebrated === dayIndex(now())) return { write: null, result: undefined };
        celebrate(again, m, now());
        return { write: again, result: undefined };
      }, undefined);
      return m;
    },
    settled: () => chain.then(() => undefined),
    seed: () =>
      change((rec) => (rec ? { write: null, result: undefined } : { write: seededJar(loadJson(STORAGE_KEYS.state, null, store), now()), result: undefined }), undefined),
    startOver: () =>
      change(() => {
        const fresh = freshJar(now(), now());
        fresh.reset = true;
        return { write: fresh, result: undefined };
      }, undefined),
    celebrationDue: () => takenOn !== dayIndex(now()) && milestoneDue(read(), now()) !== null,
    summary: (period) => jarSummary(read(), period, now()),
    read,
  };
  if (store && env.seed !== false) void jar.seed();
  return jar;
}
