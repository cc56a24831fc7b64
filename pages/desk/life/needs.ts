import { clamp } from '../../shared';
import type { RandomSource } from '../../shared';
import type { MemoryCounter } from './memory';

/** What the pet longs for, each 0..1; held by the life scheduler for the page's life. */
export interface Needs {
  energy: number;
  social: number;
  curious: number;
}

/** Today's needs, seeded from yesterday's counters. */
export function createNeeds(random: RandomSource, yday: Readonly<Record<MemoryCounter, number>>): Needs {
  const r = (lo: number, hi: number): number => lo + random() * (hi - lo);
  const energy = r(0.55, 1);
  let social = r(0.1, 0.4);
  if (yday.ignores > 3) social += 0.15;
  if (yday.pats > 40) social -= 0.1;
  let curious = r(0.3, 0.8);
  if (yday.explore < 2) curious += 0.15;
  return { energy, social: clamp(social, 0, 0.7), curious: clamp(curious, 0, 1) };
}

/** Energy drains while awake (faster in grey weather) and refills asleep; curiosity grows. */
export function tickEnergy(need: Needs, dt: number, asleep: boolean, personalityEnergy: number, grey: boolean): void {
  if (asleep) need.energy += dt / 360;
  else need.energy -= (dt / (3300 * (0.7 + 0.6 * personalityEnergy))) * (grey ? 1.4 : 1);
  need.energy = clamp(need.energy, 0, 1);
  need.curious = clamp(need.curious + dt / 600, 0, 1);
}
