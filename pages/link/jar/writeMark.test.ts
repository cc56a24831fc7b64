import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { idbWriteMark } from '.';

describe('the jar’s write mark in IndexedDB', () => {
  it('is unknown until noted, then names what the last write left, seen from another window', async () => {
    const factory = new IDBFactory();
    const mine = idbWriteMark(factory);
    const theirs = idbWriteMark(factory);
    expect(await theirs.latest()).toBeUndefined();
    await mine.note('a1');
    expect(await theirs.latest()).toBe('a1');
    await theirs.note(null);
    expect(await mine.latest()).toBeNull();
  });

  it('asks no one to wait, and fails no write, when the database cannot be opened', async () => {
    const broken = { open: () => { throw new Error('The operation is insecure.'); } } as unknown as IDBFactory;
    const mark = idbWriteMark(broken);
    await expect(mark.note('a1')).resolves.toBeUndefined();
    expect(await mark.latest()).toBeUndefined();
  });
});
