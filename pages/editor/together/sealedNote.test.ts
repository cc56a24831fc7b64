import { describe, expect, it } from 'vitest';
import { HALF_HEART_TRACE } from '../../link';
import { sealedKind, type SealedNote } from './sealedNote';

describe('what a note is sealed as', () => {
  const cases: [string, SealedNote, string | null][] = [
    ['a plain note', { t: 'hi' }, null],
    ['a tender note with a drawing', { t: 'hi', tone: 'tender', trace: HALF_HEART_TRACE }, 'sky note'],
    ['a drawing that does not decode', { t: 'hi', tone: 'tender', trace: 'AQ' }, 'whisper'],
    ['a drawing on a soft note', { t: 'hi', tone: 'soft', trace: HALF_HEART_TRACE }, 'whisper'],
    ['a tender note with a drawing and a keepsake', { t: 'hi', tone: 'tender', trace: HALF_HEART_TRACE, keepsake: { day: '2026-01-02', mark: 'star' } }, 'sky note'],
    ['a keepsake', { t: 'hi', tone: 'tender', keepsake: { day: '2026-01-02', mark: 'star' } }, 'memory'],
    ['a playful whisper', { t: 'hi', tone: 'playful' }, 'whisper'],
  ];
  it.each(cases)('%s', (_name, n, kind) => expect(sealedKind(n)).toBe(kind));
});
