import type { Needs } from './needs';

/** Activity presets of `personality.activity`. */
export interface ActivityPreset {
  /** Weight factor of the walking scenes. */
  walk: number;
  /** Factor of the pause between scenes. */
  gap: number;
  /** How far (px) an exploration may go. */
  reach: number;
  /** Minutes without a touch after which the pet settles. */
  settle: number;
}

export const ACTIVITY_PRESETS: Readonly<Record<string, ActivityPreset>> = Object.freeze({
  cozy: { walk: 0.3, gap: 1.8, reach: 260, settle: 4 },
  balanced: { walk: 1, gap: 1, reach: 700, settle: 10 },
  playful: { walk: 1.6, gap: 0.65, reach: 1100, settle: 25 },
});

export function activityPreset(name: string): ActivityPreset {
  return ACTIVITY_PRESETS[name] ?? ACTIVITY_PRESETS.balanced!;
}

export const WALKING_SCENES: readonly string[] = ['explore', 'come', 'zoomies', 'peekaboo', 'butterfly', 'ball'];

/** The order in which the draw walks the scenes. */
export const CHOICE_ORDER: readonly string[] = [
  'fidget', 'explore', 'come', 'love', 'peekaboo', 'butterfly', 'busy', 'watch', 'nap', 'zoomies', 'screen', 'sulk',
  'miss', 'ball', 'hide', 'lid', 'bubblepoke', 'star', 'leaf', 'coin', 'remember', 'umbrella', 'home',
];

/** Seconds a scene rests after it starts; unlisted scenes rest 60 s. */
export const SCENE_RESTS: Readonly<Record<string, number>> = Object.freeze({
  fidget: 0, explore: 60, come: 120, love: 300, peekaboo: 300, butterfly: 600, busy: 600, watch: 480,
  nap: 900, zoomies: 900, screen: 240, sulk: 3 * 3600, home: 90,
  water: 0, stretch: 0, work: 0, winddown: 0, brushed: 0, star: 0, leaf: 0, coin: 0,
  chest: 0, host: 0, goodnight: 0, leave: 0, homecoming: 0,
  jar: 60, nest: 60, cooldown: 60,
  miss: 1800, ball: 3600, hide: 5400, lid: 5400, bubblepoke: 7200, remember: 3600, umbrella: 1200,
});

export function sceneRest(name: string, extra: Readonly<Record<string, number>>): number {
  if (name in extra) return extra[name]!;
  if (name in SCENE_RESTS) return SCENE_RESTS[name]!;
  if (name.startsWith('s_') || name.startsWith('r_')) return 0;
  return 60;
}

/** Everything the base weights depend on. */
export interface ChoiceFacts {
  need: Needs;
  hour: number;
  /** Seconds since the cursor last moved more than 3 px. */
  still: number;
  /** Cursor distance from the pet (px). */
  dist: number;
  mode: string;
  withdrawn: boolean;
  personality: { energy: number; wanderlust: number; cuddly: number; sulk: boolean };
}

/** The base weights (before the scene modules and the settled and resting rules). */
export function baseWeights(f: ChoiceFacts, w: Record<string, number>): Record<string, number> {
  const { need, personality: p } = f;
  const present = f.still < 60;
  const near = f.dist <= 340 && f.still < 25;
  const quietish = f.mode === 'quiet' || f.mode === 'call';
  w.fidget = 3;
  w.explore = 0.5 + 1.6 * need.curious + 1.6 * p.wanderlust;
  w.come = present && !near && !quietish ? 2 * need.social + 0.4 * p.cuddly : 0;
  w.love = present && !quietish ? 0.25 + need.social + 0.5 * p.cuddly : 0;
  w.peekaboo = present ? 0.4 + 0.6 * need.curious : 0.1;
  w.butterfly = 0.35 + 0.7 * need.curious;
  w.busy = f.hour >= 9 && f.hour < 19 ? 0.8 : 0.3;
  w.watch = 0.4 + 0.6 * (1 - need.energy) + (f.hour >= 17 ? 0.4 : 0);
  w.nap = need.energy < 0.3 ? 3 : need.energy < 0.5 ? 0.4 : 0;
  w.zoomies = need.energy > 0.7 ? p.energy : 0;
  w.screen = 0.4;
  w.sulk = present && p.sulk && !f.withdrawn && need.social >= 1 ? 6 : 0;
  return w;
}

/** The rules applied after the modules adjusted the weights. */
export interface ChoiceRules {
  preset: ActivityPreset;
  settled: boolean;
  /** Distance from home (px), or null without a home. */
  fromHome: number | null;
  /** Minutes since the pet last moved out of the owner's way. */
  sinceWayMin: number;
  stay: boolean;
  /** Scenes still resting. */
  resting: (name: string) => boolean;
  previous: string;
}

const STAY_ZERO = ['home', 'leaf', 'coin', 'hide', 'lid', 'bubblepoke'];

export function finishWeights(w: Record<string, number>, r: ChoiceRules): void {
  for (const s of WALKING_SCENES) {
    if (w[s] !== undefined) w[s] *= r.preset.walk * (r.settled ? 0.15 : 1);
  }
  if (r.settled) {
    w.come = 0;
    w.zoomies = 0;
    for (const s of ['watch', 'busy', 'screen', 'fidget']) if (w[s] !== undefined) w[s] *= 1.6;
  }
  w.home = r.settled && r.fromHome !== null && r.fromHome > 150 && r.sinceWayMin > 10 ? 5 : 0;
  if (r.stay) {
    for (const s of WALKING_SCENES) if (w[s] !== undefined) w[s] = 0;
    for (const s of STAY_ZERO) if (w[s] !== undefined) w[s] = 0;
  }
  for (const s of Object.keys(w)) {
    if (r.resting(s) || (s === r.previous && s !== 'fidget')) w[s] = 0;
  }
}

/** Draws one scene in the fixed order; "fidget" when nothing wins. */
export function drawScene(w: Readonly<Record<string, number>>, r: number, available: (name: string) => boolean): string {
  let sum = 0;
  for (const s of CHOICE_ORDER) {
    const v = w[s];
    if (v !== undefined && v > 0 && available(s)) sum += v;
  }
  const x = r * sum;
  let acc = 0;
  for (const s of CHOICE_ORDER) {
    const v = w[s];
    if (v === undefined || v <= 0 || !available(s)) continue;
    acc += v;
    if (acc > x) return s;
  }
  return 'fidget';
}
