import { describe, expect, it } from 'vitest';
import { createStorageReactions, type StorageReactionHandlers } from './reactions';

/** Timers on a clock the test advances. */
function fakeTime(start = 1_700_000_000_000) {
  let now = start;
  let seq = 0;
  const pending = new Map<number, { at: number; fn: () => void }>();
  return {
    clock: { now: () => now },
    timers: {
      setTimeout: (fn: () => void, ms: number) => {
        pending.set(++seq, { at: now + ms, fn });
        return seq;
      },
      clearTimeout: (h: unknown) => void pending.delete(h as number),
    },
    advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const next = [...pending.entries()].sort((a, b) => a[1].at - b[1].at)[0];
        if (!next || next[1].at > end) break;
        pending.delete(next[0]);
        now = next[1].at;
        next[1].fn();
      }
      now = end;
    },
  };
}

function setup() {
  const t = fakeTime();
  const log: string[] = [];
  const h: StorageReactionHandlers = {
    config: () => log.push('config'),
    reload: () => log.push('reload'),
    wake: () => log.push('wake'),
    recheckItems: () => log.push('recheck'),
    dnd: (on) => log.push(`dnd ${on}`),
    desk: (a) => log.push(`desk ${a}`),
    deliverNow: () => log.push('deliver'),
    pair: () => log.push('pair'),
    wipe: () => log.push('wipe'),
    weather: () => log.push('weather'),
    ask: (v) => log.push(`ask ${v}`),
  };
  const r = createStorageReactions(h, t.clock, t.timers);
  return { t, log, r };
}

describe('storage reactions', () => {
  it.each<[string, string | null, string | null, string[]]>([
    ['nibbo.cfg', '{"v":2}', null, ['config']],
    ['nibbo.tasks', '[]', null, ['recheck', 'wake']],
    ['nibbo.dnd', 'true', null, ['dnd true', 'wake']],
    ['nibbo.dnd', null, 'true', ['dnd false', 'wake']],
    ['nibbo.cmd', 'gift-open:1700000000000', null, ['reload']],
    ['nibbo.cloud.service', '{}', null, ['reload']],
    ['nibbo.cloud.session', '{"user":"a","access":"new"}', '{"user":"a","access":"old"}', []],
    ['nibbo.cloud.session', '{"user":"b"}', '{"user":"a"}', ['reload']],
    ['nibbo.cloud.session', null, '{"user":"a"}', ['reload']],
    ['nibbo.outbox', '[]', null, ['deliver']],
    ['nibbo.weather', '{}', null, ['weather']],
    ['nibbo.ask', '{"do":"hop"}', null, ['ask {"do":"hop"}']],
    ['nibbo.state', '{}', null, []],
    [null as unknown as string, null, null, ['reload']],
  ])('%s = %s', (key, value, old, expected) => {
    const { log, r } = setup();
    r.onStorage(key, value, old);
    expect(log).toEqual(expected);
  });

  it('takes a desk request only within 5 s of now', () => {
    const { t, log, r } = setup();
    const now = t.clock.now();
    r.onStorage('nibbo.desk.request', JSON.stringify({ action: 'show', at: now - 1000 }), null);
    r.onStorage('nibbo.desk.request', JSON.stringify({ action: 'home', at: now - 6000 }), null);
    r.onStorage('nibbo.desk.request', JSON.stringify({ action: 'home', at: now + 60_000 }), null);
    r.onStorage('nibbo.desk.request', JSON.stringify({ action: 'dance', at: now }), null);
    r.onStorage('nibbo.desk.request', 'not json', null);
    r.onStorage('nibbo.desk.request', JSON.stringify({ action: 'home', at: now }), null);
    expect(log).toEqual(['desk show', 'wake', 'desk home', 'wake']);
  });

  it('reloads once, 1.5 s after the last of several quick pair changes', () => {
    const { t, log, r } = setup();
    r.onStorage('nibbo.pair', '{"id":1}', null);
    t.advance(400);
    r.onStorage('nibbo.pair', '{"id":2}', null);
    t.advance(400);
    r.onStorage('nibbo.wipe', '{"at":1}', null);
    t.advance(1499);
    expect(log).toEqual(['pair', 'pair', 'wipe']);
    t.advance(1);
    expect(log).toEqual(['pair', 'pair', 'wipe', 'reload']);
    t.advance(10_000);
    expect(log.filter((l) => l === 'reload')).toHaveLength(1);
  });

  it('ignores a wipe key being removed', () => {
    const { t, log, r } = setup();
    r.onStorage('nibbo.wipe', null, '{"at":1}');
    t.advance(5000);
    expect(log).toEqual([]);
  });
});
