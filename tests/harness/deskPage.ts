// The pet page as the desk tests want it: drawn, with the cursor parked far
// from the pet and the pet's own life stopped, so nothing but the test moves it.
import { openPage, type OpenOptions, type PageHandle } from './harness';

export async function openQuietDesk(options: OpenOptions = {}): Promise<PageHandle> {
  const bridge = options.bridge === undefined ? { 'window.cursor_position': { x: 1500, y: 200 } } : options.bridge;
  const h = await openPage('/index.html', { viewport: { width: 300, height: 308 }, transparent: true, ...options, bridge });
  await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
  await h.page.evaluate(() => globalThis.__pomuDesk!.behaviour.life.stop());
  return h;
}
