// The pet's memory in the real pet page: changes made moments before the
// page reloads itself are still there afterwards.
import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage } from '../../tests/harness';

afterAll(async () => {
  await closeHarness();
});

describe('the pet memory in the page', () => {
  it('keeps changes made just before a reload', async () => {
    const { page, context } = await openPage('/index.html', { viewport: { width: 600, height: 320 } });
    try {
      await page.waitForFunction(() => globalThis.__pomuDesk !== undefined);
      await page.evaluate(() => {
        const mem = globalThis.__pomuDesk!.behaviour.mem;
        mem.bump('pats');
        mem.bump('pats');
        mem.pat(480);
        location.reload();
      });
      await page.waitForFunction(() => globalThis.__pomuDesk !== undefined);
      const day = await page.evaluate(() => globalThis.__pomuDesk!.behaviour.mem.day());
      expect(day.pats).toBe(2);
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('nibbo.state') ?? '{}').mem.spots);
      expect(stored).toEqual({ '4': 1 });
    } finally {
      await context.close();
    }
  });
});
