import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../../tests/harness';
import { ACCESSORY_NAMES } from './props/accessories';
import { PROP_NAMES } from './props/builders';

type Fixture = typeof import('./testing/rigCycles.fixture');
const FIXTURE = 'pages/pet3d/testing/rigCycles.fixture.ts';
let h: PageHandle;

beforeAll(async () => {
  h = await openPage(BLANK_PATH, { viewport: { width: 400, height: 400 }, bridge: false });
  await h.load(FIXTURE);
});
afterAll(closeHarness);

// Both draw on SwiftShader many times over: on a loaded machine that takes minutes.
describe('rig on the GPU', () => {
  it('shows every accessory, prop and the costume in the picture', async () => {
    const got = await h.page.evaluate(
      ({ f, wear, show }) => {
        const extras = [
          ...wear.map((name) => ({ kind: 'wear' as const, name })),
          ...show.map((name) => ({ kind: 'show' as const, name })),
          { kind: 'dragon' as const, name: 'costume' },
        ];
        return (globalThis.__mods![f] as Fixture).visibleChanges(extras);
      },
      { f: FIXTURE, wear: [...ACCESSORY_NAMES], show: [...PROP_NAMES] },
    );
    const hidden = Object.entries(got).filter(([, n]) => n < 150);
    expect(hidden).toEqual([]);
    expect(Object.keys(got)).toHaveLength(ACCESSORY_NAMES.length + PROP_NAMES.length + 1);
  }, 180_000);

  it('leaves no geometry, texture or shader program behind after twenty build, draw and dispose cycles with everything on', async () => {
    const got = await h.page.evaluate((f) => (globalThis.__mods![f] as Fixture).rigCycles(20), FIXTURE);
    expect(got.during.geometries).toBeGreaterThan(50);
    expect(got.during.textures).toBeGreaterThan(3);
    expect(got.during.programs).toBeGreaterThan(got.before.programs);
    expect(got.after).toEqual(got.before);
    expect(h.errors.filter((e) => !e.includes('Failed to load resource'))).toEqual([]);
  }, 180_000);
});
