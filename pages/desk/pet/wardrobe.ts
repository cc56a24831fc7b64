// What the pet wears, chosen again every second from the look, today's special
// days, sleep, the night-cap, crown and flower timers, music and the weather;
// and today's new leaf on the sprout.
// DOM-free.
import { isPlainObject } from '../../shared';
import { outfitFor, type OutfitState } from '../../pet3d';
import type { Behaviour, BehaviourRig } from '../behaviour/types';
import { leafToday } from '../scenes';

/** Seconds between two choices of the outfit. */
export const WEAR_EVERY = 1;

// The outfit last put on each rig, so an unchanged choice is not worn again;
// a rebuilt rig is a new key and is dressed at its first choice.
const worn = new WeakMap<BehaviourRig, string>();

/** The weather reading in the live state as the outfit reads it, or null. */
function weatherOf(wx: unknown): OutfitState['weather'] {
  if (!isPlainObject(wx)) return null;
  const { w, c, day } = wx;
  return typeof w === 'string' && typeof c === 'number' && Number.isFinite(c) && typeof day === 'boolean' ? { w, c, day } : null;
}

/** Counts down to the next choice and dresses the rig then; `wearIn` 0 chooses at once. */
export function wardrobeStage(b: Behaviour, dt: number): void {
  const S = b.state;
  S.wearIn -= dt;
  if (S.wearIn > 0) return;
  S.wearIn = WEAR_EVERY;
  const rig = b.ctx.pet();
  // The new leaf stays on the sprout for the day it grew and is gone the next.
  rig?.leaf?.(leafToday(b.stored['leaf'], b.clock.now()));
  if (!rig?.wear) return;
  const cfg = b.cfg();
  const list = outfitFor(cfg, {
    now: b.clock.now(),
    asleep: S.act === 'sleep' || S.doze > 0,
    nightcap: S.capT > 0,
    crown: S.crownT > 0,
    flower: S.flowerT > 0,
    music: S.music,
    dragon: rig.dragon === true,
    weather: weatherOf(S.wx),
  });
  const key = list.join(' ');
  if (worn.get(rig) === key) return;
  worn.set(rig, key);
  rig.wear(list);
}
