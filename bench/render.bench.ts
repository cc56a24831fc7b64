// Renderer cost of the default pet in headless Chromium, in one run:
// the software tier at the desk size (buffer 350 × 413), the lite pet (lite
// tessellation, buffer 210 × 248), and the GPU tier on SwiftShader as the
// baseline the software figure is compared with. Needs the page build.
import { launchChromium, servePages } from '../tests/harness';
import { median, report } from './report';

const FRAMES = 120;
const WARM = 20;

async function main(): Promise<void> {
  const server = await servePages();
  const browser = await launchChromium({ ignoreGpuBlocklist: true });
  try {
    const measure = async (tier: string, lite: boolean): Promise<{ ms: number; size: string }> => {
      const page = await browser.newPage({ viewport: { width: 300, height: 340 } });
      await page.goto(`${server.origin}/dev.html?tier=${tier}&spin=0&angle=0.35&time=1${lite ? '&lite=1' : ''}`);
      await page.waitForFunction(() => (window.__pomuDev?.frames ?? 0) > 0);
      const out = await page.evaluate(
        ([n, warm]) => {
          const h = window.__pomuDev!;
          h.time(warm);
          const c = document.querySelector('canvas')!;
          return { samples: h.time(n), size: `${c.width}x${c.height}` };
        },
        [FRAMES, WARM] as const,
      );
      await page.close();
      return { ms: median(out.samples), size: out.size };
    };
    const sw = await measure('software', false);
    const lite = await measure('software', true);
    const gpu = await measure('gpu', false);
    report(`render-software-${sw.size}`, sw.ms, 'ms', 8);
    report(`render-software-lite-${lite.size}`, lite.ms, 'ms', 3);
    // the baseline: one frame's time at 30 frames a second
    report(`render-gpu-swiftshader-${gpu.size}`, gpu.ms, 'ms', 33);
    // the software tier should cost no more than twice the emulated GPU it replaces
    report('render-software-vs-gpu', sw.ms / gpu.ms, 'ratio', 2);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
