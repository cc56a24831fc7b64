// The pet rig in headless Chromium: building it (normal and lite), and
// posing it for one frame with a gesture clip playing, all 14 floating
// symbols alive and every accessory worn. Budgets are absolute: a rebuild
// must fit in a frame or two, posing in a small slice of one.
import { withFixturePage } from './fixturePage';
import { median, report } from './report';

type Fixture = typeof import('../pages/pet3d/testing/rigBench.fixture');

declare global {
  // eslint-disable-next-line no-var
  var __rigBench: Fixture | undefined;
}

async function main(): Promise<void> {
  const got = await withFixturePage('pages/pet3d/testing/rigBench.fixture.ts', '__rigBench', (page) =>
    page.evaluate(() => {
      const m = globalThis.__rigBench!;
      m.buildTimes(5, false);
      m.buildTimes(5, true);
      return { normal: m.buildTimes(40, false), lite: m.buildTimes(40, true), pose: m.poseTimes(30, 100) };
    }),
  );
  report('rig-build', median(got.normal), 'ms', 30);
  report('rig-build-lite', median(got.lite), 'ms', 15);
  report(`rig-pose-frame-${got.pose.symbols}-symbols`, median(got.pose.samples), 'ms', 0.3);
}

main().catch((e: unknown) => {
  console.error(e);
  process.exit(1);
});
