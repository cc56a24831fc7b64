// A simulated day of the pet with every scene it knows and its daily clock:
// the owner about for a minute every five minutes, frames of 0.2 s, over a
// fake clock. Beside it the same day with no scenes and no daily clock, the
// step's own floor in this run.
import { createRhythmPet, replayDays } from '../pages/desk/testing/rhythmDay';
import { report } from './report';

const day = new Date(2024, 1, 26).getTime();
const setup = (cfg: Parameters<NonNullable<Parameters<typeof createRhythmPet>[1]>>[0]) => {
  cfg.care.checkin = true;
  cfg.care.giftLetters = true;
  cfg.notes = ['one', 'two', 'three'];
  cfg.dates = [{ label: 'a day', m: 2, d: 26 }];
};

function runDay(everyday: boolean, rhythm: boolean): { ms: number; events: number } {
  const r = createRhythmPet(day - 3600_000, setup, 11, { everyday, rhythm });
  const t0 = performance.now();
  replayDays(r, day, 1, 5, 60);
  return { ms: performance.now() - t0, events: r.events.length };
}

runDay(true, true); // warm-up
const floor = runDay(false, false);
const full = runDay(true, true);
report('desk.rhythm.simulatedDay', full.ms / 1000, 's', 3);
report('desk.rhythm.simulatedDay.floor', floor.ms / 1000, 's', 3);
report('desk.rhythm.simulatedDay.ratioToFloor', full.ms / Math.max(1, floor.ms), 'x', 10);
report('desk.rhythm.simulatedDay.events', full.events, 'events', 1, false);
