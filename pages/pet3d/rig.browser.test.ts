import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../../tests/harness';

type Fixture = typeof import('./rigCycles.fixture');
const FIXTURE = 'pages/pet3d/rigCycles.fixture.ts';
let h: PageHandle;

beforeAll(async () => {
  h = await openPage(BLANK_PATH, { viewport: { width: 400, height: 400 }, bridge: false });
  await h.load(FIXTURE);
});
afterAll(closeHarness);

describe('rig on the GPU', () => {
  it('leaves no geometry, texture or shader program behind after twenty build, draw and dispose cycles with everything on', async () => {
    const got = await h.page.evaluate((f) => (globalThis.__mods![f] as Fixture).rigCycles(20), FIXTURE);
    expect(got.during.geometries).toBeGreaterThan(50);
    expect(got.during.textures).toBeGreaterThan(3);
    expect(got.during.programs).toBeGreaterThan(got.before.programs);
    expect(got.after).toEqual(got.before);
    expect(h.errors.filter((e) => !e.includes('Failed to load resource'))).toEqual([]);
  });
});
