// Daylight-saving cases. `make test-unit` runs the *.tz.test.ts files a second
// time with TZ=Europe/Berlin (clocks go forward on 31 March 2024 at 02:00 and
// back on 27 October 2024 at 03:00); in any other zone they are skipped.
import { describe, expect, it } from 'vitest';
import { markDone, nextDue, normaliseTask, todayKey } from './index';

const berlin = Intl.DateTimeFormat().resolvedOptions().timeZone === 'Europe/Berlin';
const local = (m: number, d: number, h = 0, min = 0) => new Date(2024, m - 1, d, h, min).getTime();
const HOUR = 3600000;

describe.runIf(berlin)('across daylight-saving changes (Europe/Berlin)', () => {
  it('the zone really changes', () => {
    expect(local(4, 1, 8) - local(3, 30, 8)).toBe(47 * HOUR);
  });

  it.each<[string, number, string, number, number]>([
    ['daily keeps 08:00 over the spring change', local(3, 30, 8), 'day', local(4, 1, 7), local(4, 1, 8)],
    ['daily keeps 08:00 over the autumn change', local(10, 26, 8), 'day', local(10, 27, 9), local(10, 28, 8)],
    ['weekly keeps 18:00 over the spring change', local(3, 25, 18), 'week', local(3, 26, 0), local(4, 1, 18)],
    ['weekday from Friday over the change', local(3, 29, 18), 'weekday', local(3, 29, 19), local(4, 1, 18)],
    ['a time lost to the change does not shift later days', local(3, 30, 2, 30), 'day', local(3, 31, 4), local(4, 1, 2, 30)],
  ])('%s', (_name, at, every, now, want) => {
    expect(nextDue({ at, every: every as 'day' }, now)).toBe(want);
  });

  it('markDone resets at local midnight over the change', () => {
    const t = normaliseTask({ id: 'a', repeat: 'week' })!;
    expect(markDone(t, true, local(3, 27, 12)).resetAt).toBe(local(4, 1));
    const d = normaliseTask({ id: 'b', repeat: 'day' })!;
    expect(markDone(d, true, local(10, 26, 23, 59)).resetAt).toBe(local(10, 27));
    expect(markDone(d, true, local(10, 27, 12)).resetAt - local(10, 27, 12)).toBe(12 * HOUR);
  });

  it('day markers follow the local date', () => {
    expect(todayKey(Date.UTC(2024, 2, 30, 23, 30))).toBe('Sun Mar 31 2024');
    expect(todayKey(Date.UTC(2024, 2, 30, 22, 30))).toBe('Sat Mar 30 2024');
  });
});
