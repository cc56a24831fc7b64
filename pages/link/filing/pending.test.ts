import { describe, expect, it } from 'vitest';
import { firstManual, nextMoment, withMoment } from './pending';
import type { PendingMoment } from './records';

const NOW = 1_800_000_000_000;

describe('pending moments', () => {
  it('keep one chest moment and at most five others, sorted by time', () => {
    let list: PendingMoment[] = [];
    for (let i = 0; i < 8; i++) list = withMoment(list, { scene: 'ack', arg: { what: 'done', text: String(i) } }, NOW + i);
    list = withMoment(list, { scene: 'chest', arg: 'sad' }, NOW + 10);
    list = withMoment(list, { scene: 'chest', arg: 'happy' }, NOW + 11);
    expect(list.filter((m) => m.scene === 'ack').map((m) => (m.arg as { text: string }).text)).toEqual(['3', '4', '5', '6', '7']);
    expect(list.filter((m) => m.scene === 'chest')).toEqual([{ scene: 'chest', arg: 'happy', at: NOW + 11 }]);
  });

  it('keep at most 40 gestures, the oldest dropped', () => {
    let list: PendingMoment[] = [];
    for (let i = 0; i < 42; i++) list = withMoment(list, { scene: 'r_gift', arg: `g${i}` }, NOW + i);
    expect(list).toHaveLength(40);
    expect(list[0]!.arg).toBe('g2');
    expect(list.every((m) => m.manual)).toBe(true);
  });

  it('a gesture arriving while the waiting bubble shows waits for the owner', () => {
    expect(withMoment([], { scene: 'r_hug' }, NOW, true)).toEqual([{ scene: 'r_hug', at: NOW, manual: true }]);
  });

  it('play the oldest that is not manual, a second apart; only manual ones bring the waiting bubble', () => {
    const list: PendingMoment[] = [
      { scene: 'r_hug', at: NOW, manual: true },
      { scene: 'ack', arg: { what: 'done', text: '' }, at: NOW + 1 },
      { scene: 'chest', arg: 'sad', at: NOW + 2 },
    ];
    expect(nextMoment(list, NOW + 5000, NOW + 4500, true)).toBeNull();
    expect(nextMoment(list, NOW + 5000, NOW, false)).toBeNull();
    const turn = nextMoment(list, NOW + 5000, NOW, true);
    expect(turn).toEqual({ play: list[1], rest: [list[0], list[2]] });
    expect(nextMoment([list[0]!], NOW + 5000, NOW, true)).toEqual({ waiting: 1 });
    expect(firstManual(list)).toEqual({ play: list[0], rest: [list[1], list[2]] });
  });
});
