// The face screen in headless Chromium: the cost of one redraw (made to
// finish drawing, as the texture upload would), and the redraws of a resting
// face over 1,000 frames, which the redraw key should make zero. Budgets are
// absolute: a redraw must fit in a small slice of a frame.
import { build } from 'esbuild';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../pages/render/dev/servePages';
import { median, report } from './report';

type Fixture = typeof import('../pages/pet3d/faceBench.fixture');

declare global {
  // eslint-disable-next-line no-var
  var __faceBench: Fixture | undefined;
}

async function main(): Promise<void> {
  const bundle = await build({
    entryPoints: [fileURLToPath(new URL('../pages/pet3d/faceBench.fixture.ts', import.meta.url))],
    bundle: true,
    format: 'iife',
    globalName: '__faceBench',
    platform: 'browser',
    target: 'es2022',
    write: false,
    logLevel: 'silent',
  });
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.setContent('<!doctype html><html><body></body></html>');
    await page.addScriptTag({ content: bundle.outputFiles[0]!.text });
    const got = await page.evaluate(() => {
      const m = globalThis.__faceBench!;
      m.redrawTimes(100, true);
      return { flushed: m.redrawTimes(400, true), calls: m.redrawTimes(400, false), resting: m.restingRedraws(1000) };
    });
    report('face-redraw', median(got.flushed), 'ms', 1);
    report('face-redraw-calls-only', median(got.calls), 'ms', 1);
    report('face-redraws-resting-1000-frames', got.resting, 'redraws', 0);
  } finally {
    await browser.close();
  }
}

main().catch((e: unknown) => {
  console.error(e);
  process.exit(1);
});
