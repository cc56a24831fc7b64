// The face screen in headless Chromium: the cost of one redraw (made to
// finish drawing, as the texture upload would), less the same run's baseline
// of a trivial fill finished the same way; and the redraws of a resting face
// over 1,000 frames, which the redraw key should make zero. The redraw budget
// is absolute: it must fit in a small slice of a frame.
import { withFixturePage } from './fixturePage';
import { median, report } from './report';

type Fixture = typeof import('../pages/pet3d/testing/faceBench.fixture');

declare global {
  // eslint-disable-next-line no-var
  var __faceBench: Fixture | undefined;
}

async function main(): Promise<void> {
  const got = await withFixturePage('pages/pet3d/testing/faceBench.fixture.ts', '__faceBench', (page) =>
    page.evaluate(() => {
      const m = globalThis.__faceBench!;
      m.redrawTimes(100, true);
      m.flushTimes(100);
      const base: number[] = [];
      const flushed: number[] = [];
      // Interleaved, so both see the same load.
      for (let i = 0; i < 8; i++) {
        base.push(...m.flushTimes(100));
        flushed.push(...m.redrawTimes(100, true));
      }
      return { base, flushed, resting: m.restingRedraws(1000) };
    }),
  );
  const base = median(got.base);
  report('face-redraw', Math.max(0, median(got.flushed) - base), 'ms', 1);
  report('face-redraw-baseline-flush', base, 'ms', 1);
  report('face-redraws-resting-1000-frames', got.resting, 'redraws', 0);
}

main().catch((e: unknown) => {
  console.error(e);
  process.exit(1);
});
