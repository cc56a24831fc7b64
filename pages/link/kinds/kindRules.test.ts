import { describe, expect, it } from 'vitest';
import { cleanMessage, isDurable, sendableMessage } from './kindRules';
import { validKeepsake } from './keepsake';
import { validTrace } from './trace';
import { toBase64Url } from '../../shared';

const NOW = Date.UTC(2026, 5, 1, 12);
const DAY = 86_400_000;
const REF = '0123456789abcdef';
const trace = (bytes: number[]): string => toBase64Url(new Uint8Array(bytes));
// One stroke of ink 0 with two points: times 0 and 255.
const TRACE = trace([1, 0, 2, 10, 20, 0, 30, 40, 255]);
const KEEPSAKE = { day: '2026-05-31', mark: 'heart' };
const LOOK = { name: 'Pip', colors: {}, look: {} };

// [case, message, cleaned (null: dropped)]
const CLEANS: [string, unknown, unknown][] = [
  ['note keeps line breaks, cuts and trims', { k: 'note', t: '  hi\r\nthere\rx\u0007y  ' }, { k: 'note', t: 'hi\nthere\nx y' }],
  ['note cut to 180', { k: 'note', t: 'a'.repeat(300) }, { k: 'note', t: 'a'.repeat(180) }],
  ['note of spaces', { k: 'note', t: '   \n ' }, null],
  ['note text of another type', { k: 'note', t: 12345 }, null],
  ['note text an object', { k: 'note', t: { toString: 'x' } }, null],
  ['urgent note', { k: 'note', t: 'hi', u: true }, { k: 'note', t: 'hi', u: true }],
  ['urgent only when true', { k: 'note', t: 'hi', u: 'yes' }, { k: 'note', t: 'hi' }],
  ['soft urgent note is not urgent', { k: 'note', t: 'hi', tone: 'soft', u: true }, { k: 'note', t: 'hi', tone: 'soft' }],
  ['unknown tone dropped', { k: 'note', t: 'hi', tone: 'loud' }, { k: 'note', t: 'hi' }],
  ['tender note keeps trace and keepsake', { k: 'note', t: 'hi', tone: 'tender', trace: TRACE, keepsake: KEEPSAKE }, { k: 'note', t: 'hi', tone: 'tender', trace: TRACE, keepsake: KEEPSAKE }],
  ['trace only on tender notes', { k: 'note', t: 'hi', tone: 'soft', trace: TRACE, keepsake: KEEPSAKE }, { k: 'note', t: 'hi', tone: 'soft' }],
  ['tender note with an invalid trace', { k: 'note', t: 'hi', tone: 'tender', trace: 'AQ=' }, null],
  ['tender note with an invalid keepsake', { k: 'note', t: 'hi', tone: 'tender', keepsake: { day: '2026-02-30', mark: 'heart' } }, null],
  ['other members dropped', { k: 'note', t: 'hi', id: 'x', html: '<b>' }, { k: 'note', t: 'hi' }],
  ['mood', { k: 'mood', m: 'angry', t: ' grr\nrr ', ref: REF }, { k: 'mood', m: 'angry', t: 'grr rr', ref: REF }],
  ['mood clear', { k: 'mood', m: 'clear' }, { k: 'mood', m: 'clear' }],
  ['mood text cut to 60', { k: 'mood', m: 'sad', t: 'b'.repeat(90) }, { k: 'mood', m: 'sad', t: 'b'.repeat(60) }],
  ['mood ref not a delivery id', { k: 'mood', m: 'sad', ref: 'ABCDEF0123456789' }, { k: 'mood', m: 'sad' }],
  ['unknown mood', { k: 'mood', m: 'hungry' }, null],
  ['mood text of another type', { k: 'mood', m: 'sad', t: ['x'] }, null],
  ['gift', { k: 'gift', g: 'cake', extra: 1 }, { k: 'gift', g: 'cake' }],
  ['gift not in the table', { k: 'gift', g: '<img src=x>' }, null],
  ['gift as emoji', { k: 'gift', g: '🌸' }, null],
  ['gift inherited name', { k: 'gift', g: 'constructor' }, null],
  ['nudge', { k: 'nudge', n: 'sorry', u: true, ref: REF }, { k: 'nudge', n: 'sorry', u: true, ref: REF }],
  ['nudge unknown gesture', { k: 'nudge', n: 'slap' }, null],
  ['rem', { k: 'rem', id: 'r1', t: 'Water', at: NOW + DAY, ch: 3, every: 'day', done: 'x', asked: 5, from: '' },
    { k: 'rem', r: { id: 'r1', text: 'Water', at: NOW + DAY, from: 'partner', every: 'day', reask: 0, tries: 0, ch: 3, asked: 0, done: false } }],
  ['rem deleted and urgent', { k: 'rem', id: 'r1', t: 'W', at: NOW, del: true, u: true, done: true },
    { k: 'rem', r: { id: 'r1', text: 'W', at: NOW, from: 'partner', every: '', reask: 0, tries: 0, ch: 0, asked: 0, done: true }, del: true, u: true }],
  ['rem 801 days ahead', { k: 'rem', id: 'r1', t: 'W', at: NOW + 801 * DAY }, null],
  ['rem 401 days behind', { k: 'rem', id: 'r1', t: 'W', at: NOW - 401 * DAY }, null],
  ['rem at as text', { k: 'rem', id: 'r1', t: 'W', at: String(NOW) }, null],
  ['rem without id', { k: 'rem', t: 'W', at: NOW }, null],
  ['task', { k: 'task', id: 't1', t: ' Buy milk ', done: true, ch: 9, by: '', assignee: 'a', author: 'b' },
    { k: 'task', t: { id: 't1', t: 'Buy milk', done: true, ch: 9, by: 'partner', del: false, assignee: 'a', author: 'b', repeat: '', resetAt: 0 } }],
  ['task without text', { k: 'task', id: 't1' }, null],
  ['ack', { k: 'ack', ref: 'a b', what: 'done' }, { k: 'ack', ref: 'ab', what: 'done', about: 'rem' }],
  ['ack snoozed with time', { k: 'ack', ref: 'r1', what: 'snoozed', about: 'task', at: NOW + DAY }, { k: 'ack', ref: 'r1', what: 'snoozed', about: 'task', at: NOW + DAY }],
  ['ack time out of range', { k: 'ack', ref: 'r1', what: 'snoozed', about: 'gesture', at: NOW - 2 * DAY }, { k: 'ack', ref: 'r1', what: 'snoozed', about: 'gesture' }],
  ['ack ref empty after cleaning', { k: 'ack', ref: '!!!', what: 'done' }, null],
  ['ack ref a number', { k: 'ack', ref: 7, what: 'done' }, null],
  ['ack unknown what', { k: 'ack', ref: 'r1', what: 'eaten' }, null],
  ['look', { k: 'look', look: LOOK }, expect.objectContaining({ k: 'look' })],
  ['focus', { k: 'focus', on: true, until: NOW + 3600_000 }, { k: 'focus', on: true, until: NOW + 3600_000 }],
  ['focus too long', { k: 'focus', on: true, until: NOW + 4 * 3600_000 }, { k: 'focus', on: true }],
  ['night', { k: 'night', t: 'x' }, { k: 'night' }],
  ['weather', { k: 'weather', w: 'rain', c: 99.6 }, { k: 'weather', w: 'rain', c: 60 }],
  ['weather without c', { k: 'weather', w: 'snow' }, { k: 'weather', w: 'snow', c: 0 }],
  ['weather unknown', { k: 'weather', w: 'fog' }, null],
  ['visit on', { k: 'visit', on: true, s: '🐚', look: LOOK }, expect.objectContaining({ k: 'visit', on: true, s: '🐚', look: expect.any(Object) })],
  ['visit off drops look', { k: 'visit', on: false, s: '💣', look: LOOK }, { k: 'visit', on: false }],
  ['visit request', { k: 'visitInvite', phase: 'request', ref: REF, look: LOOK }, expect.objectContaining({ phase: 'request', ref: REF })],
  ['visit request without look', { k: 'visitInvite', phase: 'request', ref: REF }, null],
  ['visit accept', { k: 'visitInvite', phase: 'accept', ref: REF, souvenir: '🍀' }, { k: 'visitInvite', phase: 'accept', ref: REF, souvenir: '🍀' }],
  ['visit accept unknown souvenir', { k: 'visitInvite', phase: 'accept', ref: REF, souvenir: '💣' }, null],
  ['visit end', { k: 'visitInvite', phase: 'end', ref: REF, look: LOOK }, { k: 'visitInvite', phase: 'end', ref: REF }],
  ['visit without ref', { k: 'visitInvite', phase: 'end' }, null],
  ['visit unknown phase', { k: 'visitInvite', phase: 'stay', ref: REF }, null],
  ['beat', { k: 'beat', on: 1 }, { k: 'beat', on: false }],
  ['unknown kind', { k: 'toString' }, null],
  ['no kind', { t: 'hi' }, null],
  ['not an object', ['note'], null],
];

describe('cleaning partner messages', () => {
  it.each(CLEANS)('%s', (_name, message, cleaned) => {
    expect(cleanMessage(message, NOW)).toEqual(cleaned);
  });

  it('judges times against the reference time, not the clock', () => {
    const rem = { k: 'rem', id: 'r1', t: 'W', at: NOW + 801 * DAY };
    expect(cleanMessage(rem, NOW)).toBeNull();
    expect(cleanMessage(rem, NOW + 2 * DAY)).not.toBeNull();
  });
});

describe('sending', () => {
  const cases: [string, unknown, boolean][] = [
    ['a hug', { k: 'nudge', n: 'hug' }, true],
    ['a tender note with a keepsake and trace', { k: 'note', t: 'hi', tone: 'tender', keepsake: KEEPSAKE, trace: TRACE }, true],
    ['a keepsake on a soft note', { k: 'note', t: 'hi', tone: 'soft', keepsake: KEEPSAKE }, false],
    ['an invalid keepsake', { k: 'note', t: 'hi', tone: 'tender', keepsake: { ...KEEPSAKE, extra: 1 } }, false],
    ['a trace on a plain note', { k: 'note', t: 'hi', trace: TRACE }, false],
    ['an unknown tone', { k: 'note', t: 'hi', tone: 'loud' }, false],
    ['weather', { k: 'weather', w: 'rain' }, false],
    ['focus', { k: 'focus', on: true }, false],
    ['look', { k: 'look', look: LOOK }, false],
    ['an empty note', { k: 'note', t: ' ' }, false],
    ['a live beat', { k: 'beat', on: true }, true],
  ];
  it.each(cases)('%s: %s', (_name, message, ok) => {
    expect(sendableMessage(message, NOW)).toBe(ok ? message : null);
  });

  it('durable kinds are those the archive keeps', () => {
    const durable = ['note', 'mood', 'gift', 'nudge', 'rem', 'task', 'ack', 'night', 'visit'];
    for (const k of [...durable, 'beat', 'visitInvite', 'focus', 'weather', 'look', 'other']) expect(isDurable({ k }), k).toBe(durable.includes(k));
  });
});

describe('keepsakes and traces', () => {
  const keepsakes: [unknown, boolean][] = [
    [KEEPSAKE, true],
    [{ day: '0001-01-01', mark: 'moon' }, true],
    [{ day: '2024-02-29', mark: 'star' }, true],
    [{ day: '2026-02-30', mark: 'heart' }, false],
    [{ day: '0000-12-31', mark: 'heart' }, false],
    [{ day: '2026-1-01', mark: 'heart' }, false],
    [{ day: '2026-05-31', mark: 'sun' }, false],
    [{ day: '2026-05-31', mark: 'heart', third: 1 }, false],
    ['2026-05-31', false],
  ];
  it.each(keepsakes)('keepsake %o: %s', (k, ok) => expect(validKeepsake(k)).toBe(ok));

  const traces: [string, unknown, boolean][] = [
    ['two points', TRACE, true],
    ['a single point', trace([1, 2, 1, 5, 5, 0]), true],
    ['two strokes', trace([1, 0, 1, 1, 2, 0, 4, 2, 10, 10, 128, 20, 20, 255]), true],
    ['times going back', trace([1, 0, 3, 1, 1, 0, 2, 2, 200, 3, 3, 100]), false],
    ['first time not 0', trace([1, 0, 2, 1, 1, 5, 2, 2, 255]), false],
    ['last time not 255', trace([1, 0, 2, 1, 1, 0, 2, 2, 254]), false],
    ['unknown ink', trace([1, 5, 2, 1, 1, 0, 2, 2, 255]), false],
    ['another version', trace([2, 0, 2, 1, 1, 0, 2, 2, 255]), false],
    ['cut short', trace([1, 0, 2, 1, 1, 0, 2, 2]), false],
    ['trailing =', `${trace([1, 2, 1, 5, 5, 0])}=`, false],
    ['too long', 'A'.repeat(941), false],
    ['not text', 17, false],
  ];
  it.each(traces)('trace %s', (_name, t, ok) => expect(validTrace(t)).toBe(ok));
});
