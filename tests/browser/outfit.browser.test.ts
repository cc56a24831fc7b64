// The real pet page dresses its pet for the moment: on a winter evening with
// the hat on "auto" the rig wears its night cap and scarf.
import { afterAll, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage } from '../harness';

afterAll(closeHarness);

it('wears the night cap and the scarf on a winter evening', async () => {
  const h = await openPage(BLANK_PATH, { viewport: { width: 300, height: 308 }, transparent: true });
  try {
    await h.page.clock.setFixedTime(new Date(2026, 0, 14, 23, 40));
    await h.page.goto(h.origin + '/index.html');
    await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
    await expect
      .poll(() => h.page.evaluate(() => [...globalThis.__pomuDesk!.pet().wearing]), { timeout: 10_000 })
      .toEqual(expect.arrayContaining(['nightcap', 'scarf']));
    expect(h.errors).toEqual([]);
  } finally {
    await h.context.close();
  }
});
