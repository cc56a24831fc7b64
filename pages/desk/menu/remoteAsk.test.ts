import { describe, expect, it } from 'vitest';
import { handleAsk, type AskHandlers } from './remoteAsk';

const NOW = 1_700_000_000_000;
const ID = '0123456789abcdef';

function handlers(o: Partial<AskHandlers> = {}) {
  const did: string[] = [];
  const h: AskHandlers = {
    away: () => false,
    paired: () => true,
    wake: () => void did.push('wake'),
    scene: (n) => (did.push('scene ' + n), n === 'ball'),
    knownGesture: (n) => n === 'hug',
    knownGift: (n) => n === 'flower',
    knownMood: (n) => n === 'happy',
    send: (k, n) => (did.push(`send ${k} ${n}`), true),
    requestVisit: () => (did.push('visit'), true),
    callHome: () => void did.push('home'),
    night: () => true,
    ...o,
  };
  return { h, did };
}
const run = (req: unknown, o: Partial<AskHandlers> = {}) => {
  const { h, did } = handlers(o);
  const answers: unknown[] = [];
  handleAsk(typeof req === 'string' ? req : JSON.stringify(req), NOW, h, (a) => void answers.push(a));
  return { answers, did };
};

describe('remote action requests', () => {
  it.each([
    ['older than 5 s', { at: NOW - 6000, id: ID, gesture: 'hug' }],
    ['from the future', { at: NOW + 6000, id: ID, gesture: 'hug' }],
    ['without at', { id: ID, gesture: 'hug' }],
    ['not an object', [1, 2]],
    ['not JSON', '{nope'],
  ])('ignores one %s', (_n, req) => {
    expect(run(req)).toEqual({ answers: [], did: [] });
  });

  it('carries out one without an id, or with a malformed one, and answers nothing', () => {
    expect(run({ at: NOW, gesture: 'hug' })).toEqual({ answers: [], did: ['wake', 'send gesture hug'] });
    expect(run({ at: NOW, id: 'ABCDEF0123456789', gesture: 'hug' }).answers).toEqual([]);
  });

  it.each<[string, object, Partial<AskHandlers>, string | null]>([
    ['a gesture', { gesture: 'hug' }, {}, 'queued'],
    ['an unknown gesture', { gesture: 'bite' }, {}, 'unavailable'],
    ['a refused send', { gift: 'flower' }, { send: () => false }, 'unavailable'],
    ['a mood cleared', { mood: 'clear' }, {}, 'queued'],
    ['a visit', { action: 'visit' }, {}, 'visit_requested'],
    ['home while here', { action: 'home' }, {}, 'already_home'],
    ['home while away', { action: 'home' }, { away: () => true }, 'home'],
    ['anything else while away', { gesture: 'hug' }, { away: () => true }, 'unavailable'],
    ['night unpaired', { action: 'night' }, { paired: () => false }, 'unavailable'],
    ['night', { action: 'night' }, {}, 'queued'],
    ['a scene (no answer)', { scene: 'ball' }, {}, null],
    ['nothing it knows', { dance: 1 }, {}, 'unavailable'],
  ])('%s', (_n, req, o, status) => {
    expect(run({ at: NOW - 4000, id: ID, ...req }, o).answers).toEqual(status === null ? [] : [{ id: ID, status }]);
  });
});
