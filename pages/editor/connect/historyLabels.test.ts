import { describe, expect, it } from 'vitest';
import { historyLabel } from './historyLabels';

describe('the line a history entry shows', () => {
  it.each([
    [{ k: 'note', t: 'See you at eight' }, 'See you at eight'],
    [{ k: 'note', t: 'only for you', tone: 'tender' }, 'Sealed note'],
    [{ k: 'nudge', n: 'hug' }, 'hug'],
    [{ k: 'nudge', n: 'no-such-gesture' }, 'Shared a moment'],
    [{ k: 'gift', g: 'flower' }, 'Sent 🌸 flower'],
    [{ k: 'mood', m: 'clear' }, 'Cleared mood'],
    [{ k: 'mood', m: 'missing' }, 'Felt missing you'],
    [{ k: 'night' }, 'Said good night'],
    [{ k: 'visit', on: true }, 'Sent a visit'],
    [{ k: 'visit', on: false, s: 'a shell' }, 'Finished a visit · a shell'],
    [{ k: 'visit', on: false }, 'Ended a visit'],
    [{ k: 'rem', t: 'Call grandma', at: 1, ch: 1, id: 'x' }, 'Reminder · Call grandma'],
    [{ k: 'rem', t: 'Call grandma', del: true }, 'Removed reminder · Call grandma'],
    [{ k: 'task', t: 'Buy milk', done: false, del: false }, 'List item · Buy milk'],
    [{ k: 'task', t: 'Buy milk', done: true, del: false }, 'Finished · Buy milk'],
    [{ k: 'task', t: 'Buy milk', done: true, del: true }, 'Removed · Buy milk'],
    [{ k: 'ack', ref: 'r', about: 'rem', what: 'done' }, 'Marked rem done'],
    [{ k: 'ack', ref: 'r', what: 'opened' }, 'Marked opened'],
    [{ k: 'beat', on: true }, 'Shared a moment'],
  ])('%j', (message, line) => {
    expect(historyLabel(message)).toBe(line);
  });
});
