import { describe, expect, it } from 'vitest';
import { parseTimePhrase } from './timePhrase';
import { freshPick, pickChoice, pickedAt, pickFromPlan, pressedQuick, quickPick, switchPick, withoutPhrase, type TimePick } from './timePick';

const at = (h: number, m = 0, day = 6) => new Date(2026, 4, day, h, m).getTime();
const now = at(10);
const inPick = (minutes: number): TimePick => ({ ...freshPick(now), mode: 'in', minutes });
const onPick = (date: string, time: string): TimePick => ({ ...freshPick(now), mode: 'on', date, time });

describe('the reminder time picker', () => {
  it('starts at "In" 30 minutes, with "On" ready at now + 30 minutes', () => {
    expect(freshPick(now)).toEqual({ mode: 'in', minutes: 30, date: '2026-05-06', time: '10:30' });
  });

  it.each<[string, TimePick, ReturnType<typeof pickChoice>]>([
    ['In minutes', inPick(45), 45],
    ['In over a week', inPick(10081), 0],
    ['In a fraction', inPick(1.5), 0],
    ['On a valid local time', onPick('2026-05-07', '09:00'), { at: at(9, 0, 7) }],
    ['On a date that does not exist', onPick('2026-02-30', '09:00'), 0],
    ['On without a time', onPick('2026-05-07', ''), 0],
  ])('hands the parser: %s', (_n, p, want) => expect(pickChoice(p)).toEqual(want));

  it('a typed phrase switches it: "in 90 minutes" to In 90, "tomorrow at 9 am" and "in 9 days" to On', () => {
    const typed = (text: string) => pickFromPlan(freshPick(now), parseTimePhrase(text, 30, now));
    expect(typed('walk in 90 minutes')).toMatchObject({ mode: 'in', minutes: 90 });
    expect(typed('call tomorrow at 9 am')).toMatchObject({ mode: 'on', date: '2026-05-07', time: '09:00' });
    expect(typed('trip in 9 days')).toMatchObject({ mode: 'on', date: '2026-05-15', time: '10:00' });
    expect(typed('no time here')).toEqual(freshPick(now));
  });

  it('switching mode carries the time across; quick times and their pressed state', () => {
    expect(switchPick(inPick(90), 'on', now)).toMatchObject({ mode: 'on', date: '2026-05-06', time: '11:30' });
    expect(switchPick(onPick('2026-05-06', '12:00'), 'in', now)).toMatchObject({ mode: 'in', minutes: 120 });
    // More than a week away, or past: back to 30.
    expect(switchPick(onPick('2026-06-06', '12:00'), 'in', now)).toMatchObject({ minutes: 30 });
    expect(switchPick(onPick('2026-05-06', '09:00'), 'in', now)).toMatchObject({ minutes: 30 });
    const tomorrow = quickPick(inPick(30), 'tomorrow', now);
    expect(tomorrow).toMatchObject({ mode: 'on', date: '2026-05-07', time: '09:00' });
    expect(pressedQuick(tomorrow, now)).toBe('tomorrow');
    expect(pressedQuick(quickPick(tomorrow, 60, now), now)).toBe(60);
    expect(pressedQuick(inPick(45), now)).toBeNull();
    expect(pickedAt(tomorrow)).toBe(at(9, 0, 7));
  });

  it('a quick time or a mode switch first takes the typed phrase out of the text', () => {
    expect(withoutPhrase('Take a break in 15m', inPick(30), now)).toBe('Take a break');
    expect(withoutPhrase('Take a break', inPick(30), now)).toBe('Take a break');
  });
});
