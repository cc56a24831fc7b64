import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../../tests/harness';

type Strip = typeof import('./testing/softwareStrip.fixture');
const FIXTURE = 'pages/render/testing/softwareStrip.fixture.ts';
let h: PageHandle;

beforeAll(async () => {
  h = await openPage(BLANK_PATH, { viewport: { width: 300, height: 300 }, bridge: false });
  await h.load(FIXTURE);
});
afterAll(closeHarness);

describe('software tier on a canvas', () => {
  it('redrawing only what changed shows what a whole redraw shows, with no stale pixels left by parts and sprites that move on', async () => {
    const got = await h.page.evaluate((f) => (globalThis.__mods![f] as Strip).strip(16), FIXTURE);
    expect(got.differing.join(" ")).toBe(got.differing.map(() => 0).join(" "));
    // the strip really draws: the body is there all along
    expect(Math.min(...got.covered)).toBeGreaterThan(1000);
  });
});
