import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../../tests/support/memoryStorage';
import { localMemories, memoryPieces, shelfOrder, validKeepsake, type SharedMemory } from '.';

const memory = (id: string, day: string, at: number, mark = 'heart'): SharedMemory => ({ id, at, mine: true, text: id, keepsake: { day, mark } });

describe('Our jar', () => {
  it('shelves the newest day first, then the newest written', () => {
    const list = [memory('a', '2025-01-02', 5), memory('b', '2025-03-01', 1), memory('c', '2025-01-02', 9)];
    expect(shelfOrder(list).map((m) => m.id)).toEqual(['b', 'c', 'a']);
  });

  it('gives one jar piece per memory by its mark', () => {
    expect(memoryPieces([memory('a', '2025-01-01', 1, 'moon'), memory('b', '2025-01-01', 1, 'moon'), memory('c', '2025-01-01', 1, 'star')])).toEqual({ night: 2, days: 1 });
  });

  it.each([
    [{ day: '2024-02-29', mark: 'heart' }, true],
    [{ day: '2025-02-30', mark: 'heart' }, false],
    [{ day: '0000-12-31', mark: 'heart' }, false],
    [{ day: '2025-01-01', mark: 'sun' }, false],
    [{ day: '2025-01-01', mark: 'heart', extra: 1 }, false],
  ])('keepsake %o is valid: %s', (k, ok) => expect(validKeepsake(k)).toBe(ok));

  it('finds the keepsakes among the inbox and the outbox, and keeps a sent one of its own', () => {
    const keepsake = { day: '2025-05-01', mark: 'flower' };
    const store = new MemoryStorage({
      'nibbo.outbox': JSON.stringify([
        { id: 'o1', msg: { k: 'note', tone: 'tender', t: 'ours', keepsake, a: 3 } },
        { id: 'o2', msg: { k: 'note', t: 'plain', a: 4 } },
        { id: 'o3', msg: { k: 'note', tone: 'tender', t: 'bad day', keepsake: { day: '2025-13-01', mark: 'flower' }, a: 5 } },
      ]),
      'nibbo.inbox': JSON.stringify([{ t: 'theirs', tone: 'tender', keepsake, id: 'i1', at: 2 }, { t: 'whisper', tone: 'soft', at: 1 }]),
    });
    const own = new Map<string, SharedMemory>();
    expect(localMemories(store, own).map((m) => [m.id, m.mine, m.queued])).toEqual([['o1', true, true], ['i1', false, undefined]]);
    store.setItem('nibbo.outbox', '[]');
    store.setItem('nibbo.outbox.sent', '["o1"]');
    expect(localMemories(store, own).map((m) => [m.id, m.queued])).toEqual([['o1', false], ['i1', undefined]]);
  });
});
