import { cleanLine } from '../shared';
import { outfitFor, type OutfitConfig } from './props/outfit';
import { PROP_NAMES } from './props/builders';

/** The development view's options for what the pet carries, from its query string. */
export interface RigDevOptions {
  /** Props to turn on ("props=jar,ball"; "all" for every prop). */
  props: string[];
  /** An emoji or gift to hold. */
  hold: string;
  dragon: boolean;
  leaf: boolean;
  /** Jar pieces: "jar=kiss:4,pat:20". */
  jar: Record<string, number> | null;
  /**
   * Choose the outfit by the pet window's rules for a moment of the day
   * ("auto=1", with "hour", "asleep", "music", "crown", "flower", "nightcap",
   * "temp", "sky" and "special").
   */
  auto: boolean;
  hour: number;
  asleep: boolean;
  music: boolean;
  crown: boolean;
  flower: boolean;
  nightcap: boolean;
  weather: { w: string; c: number; day: boolean } | null;
  special: boolean;
}

const word = (v: string | null): string => (v ?? '').replace(/[^A-Za-z0-9_-]/g, '').slice(0, 40);
const flag = (q: URLSearchParams, k: string) => q.get(k) === '1';

export function rigDevOptions(query: string): RigDevOptions {
  const q = new URLSearchParams(query);
  const list = (q.get('props') ?? '').split(',').map(word).filter((s) => s !== '');
  let jar: Record<string, number> | null = null;
  if (q.has('jar')) {
    jar = {};
    for (const part of (q.get('jar') ?? '').split(',')) {
      const [k, n] = part.split(':');
      const v = Math.floor(Number(n));
      if (word(k ?? '') && Number.isFinite(v) && v > 0) jar[word(k ?? '')] = Math.min(v, 1e6);
    }
  }
  const temp = Number(q.get('temp'));
  const hour = Number(q.get('hour'));
  return {
    props: list.includes('all') ? [...PROP_NAMES] : list,
    hold: cleanLine(q.get('hold') ?? '', 8),
    dragon: flag(q, 'dragon'),
    leaf: flag(q, 'leaf'),
    jar,
    auto: flag(q, 'auto'),
    hour: Number.isFinite(hour) && q.get('hour') !== null ? Math.min(23, Math.max(0, Math.floor(hour))) : 12,
    asleep: flag(q, 'asleep'),
    music: flag(q, 'music'),
    crown: flag(q, 'crown'),
    flower: flag(q, 'flower'),
    nightcap: flag(q, 'nightcap'),
    weather: q.get('temp') !== null && Number.isFinite(temp) ? { w: word(q.get('sky')) || 'clear', c: temp, day: true } : null,
    special: flag(q, 'special'),
  };
}

/** The part of the pet object the development view drives. */
interface DevPet {
  wear(names: readonly string[]): void;
  show(name: string, on?: boolean): void;
  hold(emoji?: string | null): void;
  wearDragon(on: boolean): void;
  leaf(on: boolean): void;
  showJar(counts: Record<string, number>): void;
}

/**
 * Puts on the pet what the options ask for: props, a held item, the
 * costume, the extra leaf, a filled jar, and, with `auto`, the outfit the
 * pet window would choose at that moment (today at the given hour).
 */
export function rigDev(pet: DevPet, cfg: OutfitConfig, o: RigDevOptions, now = Date.now()): string[] {
  for (const p of o.props) pet.show(p);
  if (o.hold) pet.hold(o.hold);
  if (o.dragon) pet.wearDragon(true);
  if (o.leaf) pet.leaf(true);
  if (o.jar) pet.showJar(o.jar);
  if (!o.auto) return [];
  const at = new Date(now);
  at.setHours(o.hour, 30, 0, 0);
  const dates = o.special ? [...cfg.dates, { m: at.getMonth() + 1, d: at.getDate() }] : cfg.dates;
  const outfit = outfitFor(
    { look: { ...cfg.look, hat: 'auto' }, dates },
    {
      now: at.getTime(),
      asleep: o.asleep,
      nightcap: o.nightcap,
      crown: o.crown,
      flower: o.flower,
      music: o.music,
      dragon: o.dragon,
      weather: o.weather,
    },
  );
  pet.wear(outfit);
  return outfit;
}
