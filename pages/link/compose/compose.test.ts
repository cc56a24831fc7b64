import { describe, expect, it } from 'vitest';
import { readPartner, type PartnerRecord } from '../filing';
import { cleanMessage, sendableMessage } from '../kinds';
import { expireMood, forgiveMessage, gestureMessage, giftMessage, moodMessage, noteMessage } from './compose';

const NOW = 1_800_000_000_000;
const A = '0123456789abcdef';
const blank = (): PartnerRecord => readPartner(null);

describe('composing messages', () => {
  it('love you and sorry name this side\'s anger while it counts', () => {
    const angry = { ...blank(), ourAnger: A, ourMood: { m: 'angry', at: NOW - 1000 } };
    expect(gestureMessage('sorry', angry, NOW)).toEqual({ k: 'nudge', n: 'sorry', ref: A });
    expect(gestureMessage('loveyou', { ...angry, ourMood: null }, NOW)).toEqual({ k: 'nudge', n: 'loveyou', ref: A });
    expect(gestureMessage('sorry', { ...angry, ourMood: { m: 'angry', at: NOW - 5 * 3600_000 } }, NOW)).toEqual({ k: 'nudge', n: 'sorry' });
    expect(gestureMessage('hug', angry, NOW)).toEqual({ k: 'nudge', n: 'hug' });
    expect(gestureMessage('slap', angry, NOW)).toBeNull();
  });

  it('a mood records this side\'s mood and anger', () => {
    const sent = moodMessage('angry', blank(), NOW, A)!;
    expect(sent.message).toEqual({ k: 'mood', m: 'angry', ref: A });
    expect(sent.record).toMatchObject({ ourMood: { m: 'angry', at: NOW }, ourAnger: A });
    expect(moodMessage('clear', sent.record, NOW)!.record).toMatchObject({ ourMood: null, ourAnger: null });
    expect(moodMessage('grumpy', blank(), NOW)).toBeNull();
  });

  it('a note is the trimmed text\'s first 180 characters; an empty one is nothing', () => {
    expect(noteMessage(`  ${'x'.repeat(200)}`)).toEqual({ k: 'note', t: 'x'.repeat(180), u: false });
    expect(noteMessage('   ')).toBeNull();
  });

  it('forgiving the current anger clears it; anything else forgives a sorry', () => {
    const p = { ...blank(), mood: { m: 'angry', t: '', ref: A, at: NOW } };
    expect(forgiveMessage(A, p)).toEqual({ message: { k: 'ack', ref: A, what: 'forgiven', about: 'gesture' }, record: { ...p, mood: null, forgivenMood: A } });
    expect(forgiveMessage('fedcba9876543210', p)).toEqual({ message: { k: 'ack', ref: 'sorry', what: 'forgiven', about: 'rem' }, record: null });
  });

  it('every composed message is sendable and cleans', () => {
    const all = [gestureMessage('kiss', blank(), NOW), giftMessage('coffee'), moodMessage('happy', blank(), NOW)!.message, noteMessage('hi'), forgiveMessage(null, blank()).message];
    for (const m of all) {
      expect(sendableMessage(m, NOW)).toBe(m);
      expect(cleanMessage(m, NOW)).not.toBeNull();
    }
  });

  it('the partner\'s mood goes after four hours', () => {
    const p = { ...blank(), mood: { m: 'angry', t: '', ref: A, at: NOW - 4 * 3600_000 } };
    expect(expireMood(p, NOW)).toEqual({ record: { ...p, mood: null }, wasAngry: true });
    expect(expireMood({ ...p, mood: { ...p.mood, at: NOW - 1000 } }, NOW)).toBeNull();
  });
});
