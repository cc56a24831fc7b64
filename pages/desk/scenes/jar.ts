// The memory jar held up: today's moments, all time, a milestone being
// celebrated, or the shared jar the editor asked the desk to show. The face
// screen shows the count and what it counts.
import { isPlainObject, jarKindLabel, localNumber } from '../../shared';
import type { SceneContext } from '../behaviour/types';
import type { SceneRun, SceneWait } from '../life/life';
import type { PetMemory, StateWithMemory } from '../life/memory';

/**
 * What the jar scene is asked to show: shared counts (kind → count, from the
 * editor's shared jar), a milestone {kind, n}, "all" or, by default, today.
 */
export type JarShow =
  | { what: 'shared'; counts: Record<string, number> }
  | { what: 'milestone'; kind: string; n: number }
  | { what: 'all' }
  | { what: 'today' };

const count = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v > 0;

/** Reads the scene's argument; anything it cannot use shows today. */
export function jarShow(arg: unknown): JarShow {
  if (arg === 'all') return { what: 'all' };
  if (isPlainObject(arg)) {
    if (typeof arg['kind'] === 'string' && jarKindLabel(arg['kind']) !== null && count(arg['n'])) {
      return { what: 'milestone', kind: arg['kind'], n: arg['n'] };
    }
    const counts: Record<string, number> = {};
    for (const [k, v] of Object.entries(arg)) if (jarKindLabel(k) !== null && count(v)) counts[k] = v;
    if (Object.keys(counts).length > 0) return { what: 'shared', counts };
  }
  return { what: 'today' };
}

/** The face screen's label for what the jar shows. */
export function jarLabel(show: JarShow): string {
  switch (show.what) {
    case 'shared':
      return 'OUR JAR';
    case 'milestone':
      return (jarKindLabel(show.kind) ?? '').toUpperCase();
    case 'all':
      return 'ALL TIME';
    case 'today':
      return 'TODAY';
  }
}

/** What the pet says at a milestone: "100 hugs ♥". */
export function milestoneLine(kind: string, n: number): string {
  return `${localNumber(n)} ${(jarKindLabel(kind) ?? '').toLowerCase()} ♥`;
}

/** The counts the jar is filled with, and the number on the face. */
export function jarFill(show: JarShow, counts: (period: 'today' | 'all') => Record<string, number>): { counts: Record<string, number>; shown: number } {
  let filled: Record<string, number>;
  if (show.what === 'shared') filled = { ...show.counts };
  else filled = { ...counts(show.what === 'today' ? 'today' : 'all') };
  if (show.what === 'milestone' && show.kind === 'days') filled['days'] = show.n;
  let total = 0;
  for (const v of Object.values(filled)) total += v;
  return { counts: filled, shown: show.what === 'milestone' ? show.n : total };
}

/** Day counters of the pet's memory that are moments of the jar. */
const FROM_MEMORY: ReadonlyArray<readonly [string, string]> = [
  ['pats', 'pat'],
  ['kisses', 'kiss'],
  ['hugs', 'hug'],
  ['gifts', 'gift'],
  ['notes', 'note'],
  ['focus', 'focus'],
  ['water', 'water'],
  ['stretch', 'stretch'],
];

/**
 * The jar's counts from what the pet keeps itself: today's counters, and for
 * all time the same with the lifetime pats. Stands in until the memory jar's
 * own record is installed over `PetContext.jarCounts`.
 */
export function memoryJarCounts(mem: PetMemory, stored: StateWithMemory, period: 'today' | 'all'): Record<string, number> {
  const day = mem.day() as Record<string, number | undefined>;
  const out: Record<string, number> = {};
  for (const [from, kind] of FROM_MEMORY) {
    const n = day[from] ?? 0;
    if (n > 0) out[kind] = n;
  }
  if (period === 'all') {
    const lifetime = typeof stored['pats'] === 'number' && Number.isFinite(stored['pats']) ? Math.floor(stored['pats']) : 0;
    if (lifetime > (out['pat'] ?? 0)) out['pat'] = lifetime;
  }
  return out;
}

/** Waits `seconds`, sending the symbols `gap` s apart, the first at once. */
function emitting(emit: (symbol: string) => void, symbols: readonly string[], gap: number, seconds: number): SceneWait {
  let t = 0;
  let sent = 0;
  const due = (): void => {
    while (sent < symbols.length && t >= sent * gap - 1e-9) emit(symbols[sent++]!);
  };
  due();
  return (dt) => {
    t += dt;
    due();
    return t >= seconds - 1e-9;
  };
}

export function* jar(sc: SceneContext, arg?: unknown): SceneRun {
  const { state: S, c } = sc;
  const show = jarShow(arg);
  const { counts, shown } = jarFill(show, (p) => c.jarCounts(p));
  c.pet()?.showJar?.(counts);
  c.show('jar', 5.5, { count: shown, label: jarLabel(show) });
  const emit = (symbol: string): void => c.emit(symbol);
  if (show.what === 'milestone') {
    S.crownT = 14;
    c.say(milestoneLine(show.kind, show.n), 4);
    yield emitting(emit, ['star', 'heart', 'spark', 'star', 'heart', 'spark', 'star'], 0.2, 4);
    return;
  }
  const cheer = show.what === 'shared' && !c.reduceMotion() ? ['heart', 'star', 'heart'] : [];
  yield emitting(emit, cheer, 0.3, 5.5);
}
