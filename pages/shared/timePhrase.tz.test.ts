// Time phrases across daylight-saving changes. `make test-unit` runs the
// *.tz.test.ts files a second time with TZ=Europe/Berlin (clocks go forward on
// 31 March 2024 at 02:00 and back on 27 October 2024 at 03:00); in any other
// zone they are skipped.
import { describe, expect, it } from 'vitest';
import { parseTimePhrase, TIME_ERROR, timeLabel } from './timePhrase';

const berlin = Intl.DateTimeFormat().resolvedOptions().timeZone === 'Europe/Berlin';
const local = (m: number, d: number, h = 0, min = 0) => new Date(2024, m - 1, d, h, min).getTime();
const HOUR = 3600000;

describe.runIf(berlin)('time phrases across daylight-saving changes (Europe/Berlin)', () => {
  it.each<[string, number, number | null]>([
    // a calendar day keeps the clock time, so the spring day is 23 hours long
    ['pack in 1 day', local(3, 30, 10), local(3, 31, 10)],
    // hours and minutes are real time: 01:30 + 2 h lands at 04:30 after the jump
    ['pack in 2 hours', local(3, 31, 1, 30), local(3, 31, 1, 30) + 2 * HOUR],
    ['pack at 9 am', local(3, 30, 20), local(3, 31, 9)],
    ['pack tomorrow', local(3, 30, 20), local(3, 31, 9)],
    ['pack tomorrow at 8:15', local(10, 26, 23), local(10, 27, 8, 15)],
    ['pack at 7 pm', local(10, 27, 19, 30), local(10, 28, 19)],
    // 02:30 does not exist on the spring day
    ['pack at 2:30', local(3, 31, 1), null],
    ['pack tomorrow at 2:30 am', local(3, 30, 12), null],
    ['pack today at 2:30', local(3, 31, 0, 30), null],
  ])('%s', (text, now, want) => {
    const p = parseTimePhrase(text, 30, now);
    if (want === null) expect(p).toEqual({ error: TIME_ERROR, explicit: true, text: 'pack' });
    else expect(p).toMatchObject({ text: 'pack', at: want, explicit: true });
  });

  it('labels a time after the change by its local clock', () => {
    expect(timeLabel(local(3, 31, 9), local(3, 30, 20), 'en-GB')).toBe('Tomorrow · 9:00');
    expect(timeLabel(local(10, 27, 23, 30), local(10, 27, 1), 'en-GB')).toBe('Today · 23:30');
  });
});
