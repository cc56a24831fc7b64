// DOM-free. The jar's stored record "nibbo.jar" and its repair: whatever was
// read, the counts that make sense are kept and the rest is dropped, so a
// damaged record never stops the jar from counting.
import { isPlainObject, JAR_KINDS } from '../../shared';

export type CountMap = Record<string, number>;
export type DayMap = Record<string, CountMap>;

export interface SourceCounts {
  totals: CountMap;
  byDay: DayMap;
}

export interface JarSources {
  since: number;
  together: SourceCounts;
  personal: SourceCounts;
}

export interface JarRecord {
  since: number;
  totals: CountMap;
  byDay: DayMap;
  firsts: Record<string, number>;
  sources?: JarSources;
  celebrated: number | null;
  pending: { kind: string; n: number } | null;
  dayMilestone: number;
  interactions: string[];
  reset?: true;
  /** Names the write that left this record, so a window can tell whether the latest one has reached it. */
  stamp?: string;
}

const DAY_MS = 86_400_000;
export const MILESTONES: readonly number[] = [10, 100, 1000];
/** Days of per-day counts kept besides today. */
export const DAYS_KEPT = 365;
/** Ids of counted moments remembered, newest last. */
export const IDS_KEPT = 400;

export const FIRST_TIMES: Readonly<Record<string, string>> = { kissSent: 'First kiss sent', visit: 'First visit', reply: 'First reply' };

/** Kinds a moment can be counted as ("days" is the jar's age, never counted). */
export const COUNTED_KINDS: ReadonlySet<string> = new Set(JAR_KINDS.filter((k) => k.key !== 'days').map((k) => k.key));
export const MIXED_KINDS: ReadonlySet<string> = new Set(JAR_KINDS.filter((k) => k.source === 'mixed').map((k) => k.key));

/** Whole days from 1970-01-01 to the local calendar date of `at`. */
export function dayIndex(at: number): number {
  const d = new Date(at);
  return Math.floor(Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) / DAY_MS);
}

/** Days of the jar counted from 1 on its first day. */
export function jarDays(rec: Pick<JarRecord, 'since'>, now: number): number {
  return Math.max(1, dayIndex(now) - dayIndex(rec.since) + 1);
}

export function freshJar(since: number, now: number): JarRecord {
  return { since, totals: {}, byDay: {}, firsts: {}, celebrated: null, pending: null, dayMilestone: jarDays({ since }, now), interactions: [] };
}

const isTime = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;
const count = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.min(Math.floor(v), Number.MAX_SAFE_INTEGER) : null);
const DAY_KEY = /^-?\d{1,8}$/;

function countMap(v: unknown, kinds: ReadonlySet<string>): CountMap {
  const out: CountMap = {};
  if (!isPlainObject(v)) return out;
  for (const [k, n] of Object.entries(v)) {
    const c = count(n);
    if (kinds.has(k) && c !== null && c > 0) out[k] = c;
  }
  return out;
}

function dayMap(v: unknown, kinds: ReadonlySet<string>): DayMap {
  const out: DayMap = {};
  if (!isPlainObject(v)) return out;
  for (const [k, m] of Object.entries(v)) {
    if (!DAY_KEY.test(k)) continue;
    const counts = countMap(m, kinds);
    if (Object.keys(counts).length) out[String(Number(k))] = counts;
  }
  return out;
}

function sourceCounts(v: unknown): SourceCounts {
  const s = isPlainObject(v) ? v : {};
  return { totals: countMap(s.totals, MIXED_KINDS), byDay: dayMap(s.byDay, MIXED_KINDS) };
}

/** The stored value as a jar, or null when there is no jar to repair. */
export function normaliseJar(v: unknown, now: number): JarRecord | null {
  if (!isPlainObject(v)) return null;
  const since = isTime(v.since) ? v.since : now;
  const rec = freshJar(since, now);
  rec.totals = countMap(v.totals, COUNTED_KINDS);
  rec.byDay = dayMap(v.byDay, COUNTED_KINDS);
  if (isPlainObject(v.firsts)) {
    for (const [k, at] of Object.entries(v.firsts)) if (Object.hasOwn(FIRST_TIMES, k) && isTime(at)) rec.firsts[k] = at;
  }
  const s = v.sources;
  if (isPlainObject(s) && isTime(s.since)) rec.sources = { since: s.since, together: sourceCounts(s.together), personal: sourceCounts(s.personal) };
  const celebrated = count(v.celebrated);
  if (celebrated !== null && Number.isInteger(v.celebrated)) rec.celebrated = celebrated;
  const p = v.pending;
  if (isPlainObject(p) && typeof p.kind === 'string' && COUNTED_KINDS.has(p.kind) && MILESTONES.includes(p.n as number)) rec.pending = { kind: p.kind, n: p.n as number };
  // A missing or broken mark of the day milestones counts as all reached so far, so none is celebrated late.
  const reached = count(v.dayMilestone);
  if (reached !== null) rec.dayMilestone = reached;
  if (Array.isArray(v.interactions)) {
    const ids = v.interactions.filter((id): id is string => typeof id === 'string' && id.length > 0 && id.length <= 64);
    rec.interactions = [...new Set(ids)].slice(-IDS_KEPT);
  }
  if (v.reset === true) rec.reset = true;
  if (typeof v.stamp === 'string' && v.stamp.length > 0 && v.stamp.length <= 64) rec.stamp = v.stamp;
  return rec;
}
