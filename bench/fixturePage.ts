// Benchmark fixtures are page modules that time themselves. This runs one in
// headless Chromium on an empty page: bundled as a classic script whose exports
// land on `globalThis[globalName]`, so `page.evaluate` can call them.
import { build } from 'esbuild';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { launchChromium } from '../tests/harness';

/** Runs `measure` on a page holding `fixture` (a repo-relative path); the browser closes afterwards. */
export async function withFixturePage<T>(fixture: string, globalName: string, measure: (page: Page) => Promise<T>): Promise<T> {
  const bundle = await build({
    entryPoints: [fileURLToPath(new URL(`../${fixture}`, import.meta.url))],
    bundle: true,
    format: 'iife',
    globalName,
    platform: 'browser',
    target: 'es2022',
    write: false,
    logLevel: 'silent',
  });
  const browser = await launchChromium({ ignoreGpuBlocklist: true });
  try {
    const page = await browser.newPage();
    await page.setContent('<!doctype html><html><body></body></html>');
    await page.addScriptTag({ content: bundle.outputFiles[0]!.text });
    return await measure(page);
  } finally {
    await browser.close();
  }
}
