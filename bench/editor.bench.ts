// The editor window in headless Chromium on the software tier (WebGL taken
// away, as on this machine's emulated GL), in one run:
// - editor-open-ratio: page start to the editor accepting input, against the
//   pet page's own boot (page start to the pet first drawn) in the same browser;
// - editor-preview-turn-ms: the live preview's work per drawn frame while the
//   owner drags it round. Needs the page build.
import type { Browser } from 'playwright-core';
import { launchChromium, servePages } from '../tests/harness';
import { median, percentile, report } from './report';
import { NO_WEBGL } from './softwareTier';

const RUNS = 5;
// Clicks the Plan tab as soon as there is one, again every few milliseconds
// until the page takes it, and notes when it did.
const FIRST_INPUT = `
  const tryClick = () => {
    const tab = document.querySelector('#tabs button:nth-child(3)');
    if (tab) {
      tab.click();
      if (document.documentElement.dataset.page === 'Plan') {
        globalThis.__firstInputAt = performance.now();
        return;
      }
    }
    setTimeout(tryClick, 2);
  };
  tryClick();`;

async function boot(browser: Browser, url: string, editor: boolean): Promise<number> {
  const context = await browser.newContext({ viewport: editor ? { width: 900, height: 700 } : { width: 300, height: 330 } });
  await context.addInitScript(NO_WEBGL);
  if (editor) await context.addInitScript(FIRST_INPUT);
  const page = await context.newPage();
  await page.goto(url);
  let ms: number;
  if (editor) {
    await page.waitForFunction(() => (globalThis as { __firstInputAt?: number }).__firstInputAt !== undefined);
    ms = await page.evaluate(() => (globalThis as { __firstInputAt?: number }).__firstInputAt!);
  } else {
    await page.waitForFunction(() => (globalThis.__pomuDesk?.firstDrawnAt ?? 0) > 0);
    ms = await page.evaluate(() => globalThis.__pomuDesk!.firstDrawnAt - performance.timeOrigin);
  }
  await context.close();
  return ms;
}

async function turning(browser: Browser, origin: string): Promise<number[]> {
  const context = await browser.newContext({ viewport: { width: 900, height: 700 } });
  await context.addInitScript(NO_WEBGL);
  const page = await context.newPage();
  await page.goto(`${origin}/editor.html`);
  await page.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
  const tier = await page.evaluate(() => globalThis.__pomuEditor!.preview.renderer.tier);
  if (tier !== 'software') throw new Error(`preview on the ${tier} tier`);
  const box = (await page.locator('#preview').boundingBox())!;
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + 10, y);
  await page.mouse.down();
  const before = await page.evaluate(() => globalThis.__pomuEditor!.preview.frameTimes.length);
  for (let i = 0; i < 120; i++) {
    await page.mouse.move(box.x + 10 + ((i * 7) % (box.width - 20)), y);
    await page.waitForTimeout(16);
  }
  await page.mouse.up();
  const samples = await page.evaluate((n) => globalThis.__pomuEditor!.preview.frameTimes.slice(n), Math.min(before, 200));
  await context.close();
  return samples;
}

async function main(): Promise<void> {
  const server = await servePages();
  const browser = await launchChromium({ ignoreGpuBlocklist: true });
  try {
    const pet: number[] = [];
    const editor: number[] = [];
    await boot(browser, `${server.origin}/index.html`, false);
    for (let i = 0; i < RUNS; i++) {
      pet.push(await boot(browser, `${server.origin}/index.html`, false));
      editor.push(await boot(browser, `${server.origin}/editor.html`, true));
    }
    const petMs = median(pet);
    const editorMs = median(editor);
    report('editor-open-ms', Math.round(editorMs), 'ms', Math.round(1.5 * petMs));
    report('editor-pet-boot-ms', Math.round(petMs), 'ms', Math.round(petMs));
    report('editor-open-ratio', editorMs / petMs, 'x', 1.5);
    const frames = await turning(browser, server.origin);
    report('editor-preview-turn-ms', median(frames), 'ms', 12);
    report('editor-preview-turn-mean-ms', frames.reduce((a, b) => a + b, 0) / Math.max(1, frames.length), 'ms', 12);
    // the slow frames (face redraws, garbage collection) stay within two frame budgets
    report('editor-preview-turn-p95-ms', percentile(frames, 95), 'ms', 24);
    report('editor-preview-turn-frames', frames.length, 'frames', 30, false);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
