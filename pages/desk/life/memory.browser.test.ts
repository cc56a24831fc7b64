// The pet's memory in the real pet page: changes made moments before the
// page reloads itself are still there afterwards.
import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage } from '../../../tests/harness';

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

  it('keeps pats and pokes counted since the last save across a reload', async () => {
    const { page, context } = await openPage('/index.html', { viewport: { width: 600, height: 320 } });
    try {
      await page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
      // Three strokes (the pet is rubbed far past its threshold each time) and two pokes.
      for (let i = 0; i < 3; i++) {
        await page.evaluate(() => {
          const b = globalThis.__pomuDesk!.behaviour;
          b.state.rub = 1e4;
          globalThis.__pomuDesk!.scheduler.wake();
        });
        await page.waitForFunction((n) => (globalThis.__pomuDesk!.behaviour.stored['pats'] as number) > n, i);
        await page.waitForTimeout(900);
      }
      // Two pokes in a row: the second comes within the memory's 10 s save
      // gap, so it waits for the next save, which only the reload can bring.
      const pending = await page.evaluate(async () => {
        const d = globalThis.__pomuDesk!;
        for (let i = 0; i < 2; i++) {
          const n = d.behaviour.mem.day().pokes ?? 0;
          d.interaction.touch.keyPoke();
          d.scheduler.wake();
          while ((d.behaviour.mem.day().pokes ?? 0) === n) await new Promise((r) => setTimeout(r, 10));
        }
        return d.behaviour.mem.pending();
      });
      expect(pending).toBe(true);
      await page.evaluate(() => location.reload());
      await page.waitForFunction(() => globalThis.__pomuDesk !== undefined);
      const after = await page.evaluate(() => ({
        pats: globalThis.__pomuDesk!.behaviour.stored['pats'],
        day: globalThis.__pomuDesk!.behaviour.mem.day(),
      }));
      expect(after.pats).toBe(3);
      expect([after.day.pats, after.day.pokes]).toEqual([3, 2]);
    } finally {
      await context.close();
    }
  });
});
