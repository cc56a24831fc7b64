import { PET_BOX_HEIGHT, PET_BOX_WIDTH } from '../shared';

/**
 * What the development view shows, read from its query string. The pet's own
 * options (mood, clip, screen, props, …) are read by pet3d's development drivers.
 */
export interface DevOptions {
  /** Forces a tier by hiding the contexts the others need; "auto" chooses normally. */
  tier: 'auto' | 'gpu' | 'software' | 'still';
  lite: boolean;
  /** CSS size of the pet canvas. */
  width: number;
  height: number;
  /** Starting turn of the body, radians. */
  angle: number;
  /** Turning speed, radians per second; 0 holds still (screenshots). */
  spin: number;
  /** Accessories to wear; `hat=` adds one. */
  outfit: string[];
  /** "moods": one small picture per mood instead of the single pet. */
  grid: string;
  /** Page background behind the transparent canvas (CSS colour). */
  bg: string;
  /** Frames the whole pet with its shadow instead of the desk camera's view. */
  fit: boolean;
  /** Holds the pet's own animation at this time (seconds), for comparable pictures. */
  time: number | null;
  /**
   * Changes to the default configuration: `look.ears=bunny`, `look.tail=1`,
   * `colors.body=#ffe0e0`. The configuration's normaliser has the last word.
   */
  config: { look: Record<string, string | number | boolean>; colors: Record<string, string> };
}

const TIERS = ['auto', 'gpu', 'software', 'still'] as const;

function num(v: string | null, fallback: number, lo: number, hi: number): number {
  if (v === null || v.trim() === '') return fallback;
  const n = Number(v);
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : fallback;
}

function name(v: string | null): string {
  return (v ?? '').trim().replace(/[^A-Za-z0-9_-]/g, '').slice(0, 40);
}

function configChanges(q: URLSearchParams): DevOptions['config'] {
  const look: Record<string, string | number | boolean> = {};
  const colors: Record<string, string> = {};
  for (const [key, raw] of q) {
    const m = /^(look|colors)\.([A-Za-z]{1,20})$/.exec(key);
    if (!m) continue;
    const v = raw.trim().slice(0, 40);
    if (m[1] === 'colors') colors[m[2]!] = v;
    else look[m[2]!] = v === 'true' || v === 'false' ? v === 'true' : v !== '' && Number.isFinite(Number(v)) ? Number(v) : v;
  }
  return { look, colors };
}

export function devOptions(query: string): DevOptions {
  const q = new URLSearchParams(query);
  const tier = TIERS.find((t) => t === q.get('tier')) ?? 'auto';
  const outfit = [...(q.get('outfit') ?? '').split(','), q.get('hat') ?? ''].map(name).filter((s) => s !== '');
  const bg = q.get('bg') ?? '';
  return {
    tier,
    lite: q.get('lite') === '1' || q.get('lite') === 'true',
    width: Math.round(num(q.get('w'), PET_BOX_WIDTH, 16, 2000)),
    height: Math.round(num(q.get('h'), PET_BOX_HEIGHT, 16, 2000)),
    angle: num(q.get('angle'), 0, -100, 100),
    spin: num(q.get('spin'), 0.5, -20, 20),
    outfit,
    grid: name(q.get('grid')),
    // a colour name or #hex only: it goes into a style property
    bg: /^(#[0-9a-fA-F]{3,8}|[a-z]{3,20})$/.test(bg) ? bg : '',
    fit: q.get('fit') === '1',
    time: q.get('time') === null ? null : num(q.get('time'), 0, 0, 1e6),
    config: configChanges(q),
  };
}
