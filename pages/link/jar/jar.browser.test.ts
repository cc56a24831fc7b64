// Two windows of one profile counting in the same jar: the lock makes every
// read-change-write take its turn, so a moment both windows hear of is
// counted once and no window's count is written over by the other's.
import { afterAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage } from '../../../tests/harness';

type Jar = typeof import('./index');
const ENTRY = 'pages/link/jar/index.ts';

afterAll(closeHarness);

describe('the jar in two windows', () => {
  // At once, each window's counts queue for the lock together; in turns, each
  // window waits for its last count, so the lock changes window on nearly every
  // count and each holder reads right after the other window's write.
  it.each([
    ['at once', false],
    ['in turns', true],
  ])('counts a gesture both windows receive once, and keeps every other count of both (%s)', async (_, inTurns) => {
    const since = Date.now() - 60_000;
    const first = await openPage(BLANK_PATH, { bridge: false, storage: { 'nibbo.jar': JSON.stringify({ since }) } });
    const second = await first.openSibling(BLANK_PATH, { bridge: false });
    await Promise.all([first.load(ENTRY), second.load(ENTRY)]);
    // Each window counts the same 40 gestures (by id) and 40 pats of its own.
    const countAll = (h: typeof first) =>
      h.page.evaluate(async (oneByOne) => {
        const { createJar } = globalThis.__mods!['pages/link/jar/index.ts'] as Jar;
        const jar = createJar({ store: localStorage, now: () => Date.now() });
        const counts = [
          ...Array.from({ length: 40 }, (_, i) => () => jar.jarCount('hug', { id: `gesture-${i}`, source: 'together' })),
          ...Array.from({ length: 40 }, () => () => jar.jarCount('pat', { source: 'personal' })),
        ];
        const counted: boolean[] = [];
        if (oneByOne) for (const count of counts) counted.push(await count());
        else counted.push(...(await Promise.all(counts.map((count) => count()))));
        await jar.settled();
        return counted.slice(0, 40).filter(Boolean).length;
      }, inTurns);
    const [a, b] = await Promise.all([countAll(first), countAll(second)]);
    expect(a + b).toBe(40);
    const jar = JSON.parse((await first.storage())['nibbo.jar']!);
    expect(jar.totals).toEqual({ hug: 40, pat: 80 });
    expect(jar.interactions).toHaveLength(40);
    expect(jar.sources.personal.totals).toEqual({ pat: 80 });
    expect([...first.errors, ...second.errors]).toEqual([]);
    await first.close();
  });
});
