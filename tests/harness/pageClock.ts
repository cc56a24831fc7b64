// Taking over a page's faked clock (opened with `clockAt`).
import type { PageHandle } from './harness';

/**
 * Stops the page's clock just ahead of now: from here on its time moves only
 * when the test runs it. Under load the page's clock may pass the chosen
 * moment before the call lands: try again.
 */
export async function pauseClock(h: PageHandle): Promise<void> {
  for (let tries = 0; ; tries++) {
    const now = await h.page.evaluate(() => Date.now());
    try {
      await h.page.clock.pauseAt(now + 200);
      return;
    } catch (err) {
      if (tries >= 4) throw err;
    }
  }
}
