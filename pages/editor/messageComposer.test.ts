import { describe, expect, it } from 'vitest';
import { pairedPartner } from '../link/testing/pairedPartner';
import { NOTE_NOT_QUEUED, noteMessage, PAIR_CHANGED, sendNote } from './messageComposer';

const link = (queues = true, paused = false) => pairedPartner({ queues, paused });

describe('message composer', () => {
  it('sends a priority whisper without the priority flag', () => {
    expect(noteMessage('hi', true, 'soft')).toEqual({ k: 'note', t: 'hi', tone: 'soft' });
    expect(noteMessage('hi', true, '')).toEqual({ k: 'note', t: 'hi', u: true });
  });

  it.each([
    ['queued', link(), 'p', 'p', ' hello ', { ok: true, message: 'Message queued. It will arrive when your partner’s pet connects.' }],
    ['paused', link(true, true), 'p', 'p', 'hello', { ok: true, message: 'Queued on this device until you resume delivery.' }],
    ['a new pair', link(), 'q', 'p', 'hello', { ok: false, message: PAIR_CHANGED }],
    ['no queue', link(false), 'p', 'p', 'hello', { ok: false, message: NOTE_NOT_QUEUED }],
    ['empty', link(), 'p', 'p', '   ', { ok: false, refocus: true }],
  ] as const)('%s', (_what, l, now, drawn, text, want) => {
    expect(sendNote(l, now, drawn, text, false, '')).toEqual(want);
  });

  it('says a whisper was queued, trimmed', () => {
    const l = link();
    expect(sendNote(l, 'p', 'p', ' psst ', false, 'tender')).toEqual({ ok: true, message: 'Whisper queued.' });
    expect(l.sent).toEqual([{ k: 'note', t: 'psst', tone: 'tender' }]);
  });
});
