// DOM-free. What the jar holds for a period (today, this week from Monday,
// this month, all time), split into moments shared with the partner, the
// owner's own, and those counted before the jar kept their source.
import { JAR_KINDS } from '../../shared';
import { dayIndex, FIRST_TIMES, MIXED_KINDS, type CountMap, type DayMap, type JarRecord } from './record';

export type JarPeriod = 'today' | 'week' | 'month' | 'all';

export interface JarSummary {
  counts: CountMap;
  sections: { together: CountMap; personal: CountMap; earlier: CountMap };
  total: number;
  /** First times, oldest first. */
  firsts: { key: string; label: string; at: number }[];
}

/** The day index the period starts on. */
export function periodStart(period: Exclude<JarPeriod, 'all'>, now: number): number {
  const d = new Date(now);
  if (period === 'week') d.setDate(d.getDate() - ((d.getDay() + 6) % 7));
  else if (period === 'month') d.setDate(1);
  return dayIndex(d.getTime());
}

function sumDays(byDay: DayMap, from: number, to: number): CountMap {
  const out: CountMap = {};
  for (const [k, counts] of Object.entries(byDay)) {
    const day = Number(k);
    if (day < from || day > to) continue;
    for (const [kind, n] of Object.entries(counts)) out[kind] = (out[kind] ?? 0) + n;
  }
  return out;
}

export function jarSummary(rec: JarRecord | null, period: JarPeriod, now: number): JarSummary {
  const out: JarSummary = { counts: {}, sections: { together: {}, personal: {}, earlier: {} }, total: 0, firsts: [] };
  if (!rec) return out;
  const today = dayIndex(now);
  const from = period === 'all' ? 0 : periodStart(period, now);
  const pick = (totals: CountMap, byDay: DayMap): CountMap => (period === 'all' ? { ...totals } : sumDays(byDay, from, today));
  const counts = pick(rec.totals, rec.byDay);
  const sources = rec.sources && rec.sources.since === rec.since ? rec.sources : null;
  const together = sources ? pick(sources.together.totals, sources.together.byDay) : {};
  const personal = sources ? pick(sources.personal.totals, sources.personal.byDay) : {};
  for (const kind of JAR_KINDS) {
    const n = counts[kind.key] ?? 0;
    if (n <= 0) continue;
    out.counts[kind.key] = n;
    out.total += n;
    if (MIXED_KINDS.has(kind.key)) {
      const t = Math.min(n, together[kind.key] ?? 0);
      const p = Math.min(n - t, personal[kind.key] ?? 0);
      if (t > 0) out.sections.together[kind.key] = t;
      if (p > 0) out.sections.personal[kind.key] = p;
      if (n - t - p > 0) out.sections.earlier[kind.key] = n - t - p;
    } else if (kind.source === 'personal') out.sections.personal[kind.key] = n;
    else out.sections.together[kind.key] = n;
  }
  out.firsts = Object.entries(rec.firsts)
    .map(([key, at]) => ({ key, label: FIRST_TIMES[key]!, at }))
    .sort((a, b) => a.at - b.at);
  return out;
}
