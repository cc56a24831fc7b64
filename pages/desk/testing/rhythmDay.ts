// A pet with its daily clock over a fake clock, and a run that replays its
// days: every quarter hour the owner moves the cursor and the pet lives for
// half a minute. What the day produced is kept as a list of events.
// Used by the rhythm's tests and benchmarks only.
import { FakeClock, MemoryStorage, seededRandom } from '../../../tests/support';
import { defaultConfig, type PetConfig } from '../../shared';
import { LIFE_SCENES, PLAY_SCENES } from '../scenes';
import { installRhythm, type Rhythm } from '../rhythm/dailyClock';
import { QUIET_SCENES } from '../senses/quietScenes';
import { RHYTHM_SCENES } from '../rhythm/scenes';
import { createTalkingPet, type TalkingPet } from './talkingPet';

export interface DayEvent {
  at: number;
  what: 'fire' | 'say' | 'scene' | 'picture' | 'offer';
  name: string;
}

export interface RhythmPet {
  pet: TalkingPet;
  rhythm: Rhythm;
  clock: FakeClock;
  cfg: PetConfig;
  events: DayEvent[];
  /** Lives `seconds` with the owner about (the cursor moves every second). */
  live(seconds: number, dt?: number): void;
  /** Jumps to `at` (ms) without frames, as if nobody was about, then lives `seconds`. */
  visit(at: number, seconds?: number, dt?: number): void;
}

/**
 * `everyday`: the pet also plays its everyday and quiet-time scenes (else only
 * the rhythm's own, so a test sees nothing but the daily clock); `rhythm`
 * false leaves the daily clock out (the benchmark's floor).
 */
export function createRhythmPet(
  start: number,
  tune?: (cfg: PetConfig) => void,
  seed = 7,
  o: { everyday?: boolean; rhythm?: boolean } = {},
): RhythmPet {
  const clock = new FakeClock(start);
  const store = new MemoryStorage();
  const cfg = defaultConfig();
  cfg.care.checkin = false;
  tune?.(cfg);
  const pet = createTalkingPet({
    clock,
    random: seededRandom(seed),
    store,
    cfg,
    deps: o.everyday ? { scenes: { ...LIFE_SCENES }, modules: [QUIET_SCENES, RHYTHM_SCENES, PLAY_SCENES] } : { scenes: {}, modules: [RHYTHM_SCENES] },
  });
  pet.b.stored['born'] = start;
  const rhythm = installRhythm(pet.b, {
    cfg: () => cfg,
    offers: pet.offers,
    speech: pet.speech,
    saveState() {},
    offerFirstTask: () => pet.planOffers.offerFirstTask(),
  });
  if (o.rhythm === false) delete pet.b.hooks.dailyClock;
  const events: DayEvent[] = [];
  const { ctx, life } = pet.b;
  const fire = ctx.fire.bind(ctx);
  ctx.fire = (t, always) => {
    events.push({ at: clock.now(), what: 'fire', name: t });
    return fire(t, always);
  };
  const say = ctx.say.bind(ctx);
  ctx.say = (text, seconds, opts) => {
    events.push({ at: clock.now(), what: 'say', name: text });
    return say(text, seconds, opts);
  };
  const show = ctx.show.bind(ctx);
  ctx.show = (picture, seconds, arg) => {
    if (picture) events.push({ at: clock.now(), what: 'picture', name: picture });
    show(picture, seconds, arg);
  };
  const startScene = life.start.bind(life);
  life.start = (name, arg) => {
    const ok = startScene(name, arg);
    events.push({ at: clock.now(), what: 'scene', name: ok ? name : `${name}?` });
    return ok;
  };
  const offer = pet.offers.offer.bind(pet.offers);
  pet.offers.offer = (kind, data) => {
    events.push({ at: clock.now(), what: 'offer', name: kind });
    offer(kind, data);
  };
  let wiggle = 0;
  // Frames of 0.2 s: the step caps dt there, so frame time keeps pace with the clock.
  const live = (seconds: number, dt = 0.2) => {
    for (let t = 0; t < seconds; t += 1) {
      pet.P.pointNear(300 + (wiggle++ % 2) * 40, -50);
      pet.run(Math.min(1, seconds - t), dt);
    }
  };
  return {
    pet,
    rhythm,
    clock,
    cfg,
    events,
    live,
    visit(at, seconds = 30, dt = 0.2) {
      if (at > clock.now()) clock.advance(at - clock.now());
      live(seconds, dt);
    },
  };
}

/** Replays whole days from `from` (ms, local midnight) for `days`, a visit every `everyMin` minutes. */
export function replayDays(r: RhythmPet, from: number, days: number, everyMin = 15, seconds = 30): void {
  const d0 = new Date(from);
  for (let day = 0; day < days; day++) {
    for (let m = 0; m < 24 * 60; m += everyMin) {
      const at = new Date(d0.getFullYear(), d0.getMonth(), d0.getDate() + day, 0, m).getTime();
      if (at <= r.clock.now()) continue;
      r.visit(at, seconds);
    }
  }
}
