import { todayKey, type PetLook, type SpecialDay } from '../../shared';

/** What the desk knows right now that changes what the pet wears. */
export interface OutfitState {
  /** Milliseconds since 1970; the local calendar and hour come from it. */
  now: number;
  /** Asleep or dozing. */
  asleep: boolean;
  /** The desk's night-cap, crown and flower timers are running. */
  nightcap: boolean;
  crown: boolean;
  flower: boolean;
  music: boolean;
  /** The dragon costume is worn. */
  dragon: boolean;
  /** The last weather reading, if any: condition, °C and daylight. */
  weather: { w: string; c: number; day: boolean } | null;
}

/** The parts of the configuration the outfit depends on. */
export interface OutfitConfig {
  look: Pick<PetLook, 'style' | 'mark' | 'hat' | 'scarf'>;
  dates: readonly Pick<SpecialDay, 'm' | 'd'>[];
}

/** The bow the pet's mark shows as: a bow tie for the "boy" style, else a bow; none without the mark. */
export function markBow(look: Pick<PetLook, 'style' | 'mark'>): string | null {
  if (!look.mark) return null;
  return look.style === 'boy' ? 'bowtie' : 'bow';
}

const DAY_HATS = ['none', 'none', 'none', 'bow', 'flower'] as const;

/** The hat of the day: a hash of the local date text, so it stays the same all day. */
export function hatOfDay(dayKey: string): string {
  let h = 0;
  for (let i = 0; i < dayKey.length; i++) h = (Math.imul(31, h) + dayKey.charCodeAt(i)) >>> 0;
  return DAY_HATS[h % 5]!;
}

/**
 * The accessories the pet wears now: its bow or bow tie, then a hat, music
 * headphones, a scarf when it is cold and sunglasses on a warm clear day.
 * Under the dragon costume only the bow stays.
 */
export function outfitFor(cfg: OutfitConfig, s: OutfitState): string[] {
  const look = cfg.look;
  const list: string[] = [];
  const bow = markBow(look);
  if (bow !== null) list.push(bow);
  if (s.dragon) return list;
  const date = new Date(s.now);
  const hour = date.getHours();
  const month = date.getMonth() + 1;
  const auto = look.hat === 'auto';
  if (auto) {
    const special = cfg.dates.some((d) => d.m === month && d.d === date.getDate());
    if (special) list.push('party');
    else if (s.asleep || s.nightcap || hour >= 23 || hour < 5) list.push('nightcap');
    else if (s.crown) list.push('crown');
    else if (s.flower) list.push('flower');
    else list.push(hatOfDay(todayKey(s.now)));
  } else {
    list.push(look.hat);
  }
  if (s.flower && list.includes('nightcap') && !list.includes('flower')) list.push('flower');
  if (s.music && !s.asleep) list.push('headphones');
  const w = s.weather;
  if (look.scarf || (auto && (hour < 7 || month === 12 || month === 1 || (w !== null && w.c <= 8)))) list.push('scarf');
  if (auto && !s.asleep && w !== null && w.w === 'clear' && w.day && w.c >= 18 && hour >= 10 && hour <= 17) list.push('sunglasses');
  return list;
}
