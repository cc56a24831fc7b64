// Daylight-saving cases. `make test-unit` runs the *.tz.test.ts files a second
// time with TZ=Europe/Berlin (clocks go forward on 31 March 2024 at 02:00 and
// back on 27 October 2024 at 03:00); in any other zone they are skipped.
import { describe, expect, it } from 'vitest';
import { createRhythmPet, replayDays } from '../testing/rhythmDay';

const berlin = Intl.DateTimeFormat().resolvedOptions().timeZone === 'Europe/Berlin';
const local = (m: number, d: number, h = 0, min = 0) => new Date(2024, m - 1, d, h, min).getTime();

describe.runIf(berlin)('the day counter across daylight-saving changes (Europe/Berlin)', () => {
  it.each<[string, number, number, string[]]>([
    // 29 March 04:30: the hello of the 31st at 05:00 is 47.5 h later (an hour was lost), so still day 2.
    ['spring', local(3, 29, 4, 30), local(3, 29), ['day 2 together ♥', 'day 2 together ♥', 'day 3 together ♥']],
    // 26 October 05:30: the hello of the 27th at 05:00 is 24.5 h later (an hour came back).
    ['autumn', local(10, 26, 5, 30), local(10, 26), ['day 2 together ♥', 'day 3 together ♥', 'day 4 together ♥']],
  ])('%s: one hello a day, days counted in whole 24-hour periods', (_name, born, from, want) => {
    const r = createRhythmPet(born);
    r.live(12);
    replayDays(r, from, 4, 30, 12);
    const hellos = r.events.filter((e) => e.what === 'fire' && e.name === 'morning');
    expect(hellos.map((e) => new Date(e.at).getHours())).toEqual([5, 5, 5]);
    expect(r.events.filter((e) => e.what === 'say' && e.name.startsWith('day ')).map((e) => e.name)).toEqual(want);
  });
});
