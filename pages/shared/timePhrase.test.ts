import { describe, expect, it } from 'vitest';
import { parseTimePhrase, TIME_ERROR, timeLabel } from './timePhrase';

const at = (h: number, m = 0, day = 6) => new Date(2026, 4, day, h, m).getTime();

describe('time phrases', () => {
  it.each([
    ['Take a break in 15m', at(10), { text: 'Take a break', at: at(10, 15), inMinutes: 15 }],
    ['walk in 90 minutes', at(10), { at: at(11, 30), inMinutes: 90 }],
    ['trip in 2 days', at(10), { at: at(10, 0, 8) }],
    ['call at 7 pm', at(19, 30), { at: at(19, 0, 7) }],
    ['call at 12 am', at(10), { at: at(0, 0, 7) }],
    ['call at 12 am', at(0, 30), { at: at(0, 0, 7) }],
    ['lunch at 12 pm', at(10), { text: 'lunch', at: at(12) }],
    ['call at 7 pm', at(18, 59), { at: at(19) }],
    ['call at 9:05am', at(10), { at: at(9, 5, 7) }],
    ['Call Tomorrow At 9 AM', at(23, 50), { text: 'Call', at: at(9, 0, 7) }],
    ['standup tomorrow at 9 am', at(10, 0, 8), { at: at(9, 0, 9) }],
    ['week off in 7 days', at(10, 0, 8), { at: at(10, 0, 15) }],
    ['in 15 minutes', at(10), { text: '', at: at(10, 15), inMinutes: 15 }],
    ['call tomorrow at 9:15', at(10), { text: 'call', at: at(9, 15, 7) }],
    ['movie night tomorrow', at(10), { text: 'movie night', at: at(9, 0, 7) }],
    ['plain', at(10), { text: 'plain', at: at(10, 30), explicit: false }],
  ])('%s', (text, now, want) => expect(parseTimePhrase(text, 30, now)).toMatchObject(want));

  it.each(['in 0 minutes', 'x today at 7 pm', 'x today at 19:30', 'x at 13 pm', 'x at 0 am', 'x at 24:00', 'x at 9:60'])('refuses %s', (text) => {
    expect(parseTimePhrase(text, 30, at(19, 30))).toMatchObject({ error: TIME_ERROR, explicit: true });
  });

  it('labels today, tomorrow and other days', () => {
    expect(timeLabel(at(18), at(10), 'en-GB')).toBe('Today · 18:00');
    expect(timeLabel(at(9, 5, 7), at(10), 'en-GB')).toBe('Tomorrow · 9:05');
    expect(timeLabel(at(9, 0, 20), at(10), 'en-GB')).toBe('20 May · 9:00');
    expect(timeLabel(new Date(2027, 0, 2, 9).getTime(), at(10), 'en-GB')).toBe('2 Jan 2027 · 9:00');
  });
});
