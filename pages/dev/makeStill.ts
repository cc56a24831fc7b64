// Renders the default pet once on the GPU tier and writes the still picture
// of the last tier, pages/public/pet-still.png (256 × 256, transparent).
// Run after `make pages`: npx tsx pages/dev/makeStill.ts
import { writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchChromium, servePages } from '../../tests/harness';

const OUT = fileURLToPath(new URL('../public/pet-still.png', import.meta.url));

async function main(): Promise<void> {
  const server = await servePages();
  const browser = await launchChromium({ ignoreGpuBlocklist: true });
  try {
    const page = await browser.newPage({ viewport: { width: 800, height: 940 } });
    await page.goto(`${server.origin}/dev.html?tier=gpu&spin=0&angle=0.3&w=800&h=940&bg=transparent&fit=1&time=1`);
    await page.waitForFunction(() => (window.__pomuDev?.frames ?? 0) > 1);
    const url = await page.evaluate(() => {
      window.__pomuDev!.time(1);
      const src = document.querySelector('canvas')!;
      // copy in the same task as the render, while the drawing buffer is intact
      const copy = document.createElement('canvas');
      copy.width = src.width;
      copy.height = src.height;
      const g = copy.getContext('2d')!;
      g.drawImage(src, 0, 0);
      const d = g.getImageData(0, 0, copy.width, copy.height).data;
      let x0 = copy.width;
      let y0 = copy.height;
      let x1 = 0;
      let y1 = 0;
      for (let y = 0; y < copy.height; y++) {
        for (let x = 0; x < copy.width; x++) {
          if (d[(y * copy.width + x) * 4 + 3]! > 24) {
            x0 = Math.min(x0, x);
            x1 = Math.max(x1, x);
            y0 = Math.min(y0, y);
            y1 = Math.max(y1, y);
          }
        }
      }
      const side = Math.max(x1 - x0, y1 - y0) * 1.06;
      const cx = (x0 + x1) / 2;
      const cy = (y0 + y1) / 2;
      const out = document.createElement('canvas');
      out.width = 256;
      out.height = 256;
      const o = out.getContext('2d')!;
      o.imageSmoothingQuality = 'high';
      o.drawImage(copy, cx - side / 2, cy - side / 2, side, side, 0, 0, 256, 256);
      return out.toDataURL('image/png');
    });
    await writeFile(OUT, Buffer.from(url.split(',')[1]!, 'base64'));
    console.log(`wrote ${OUT}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
