// Draws the program icon set (icons/) from the page icon pages/public/nibbo.svg:
// 32×32 and 128×128 PNG and a multi-size ICO. Run by hand when the picture
// changes: npx tsx tools/assets/make-icons.ts
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

async function main(): Promise<void> {
  const svg = readFileSync('pages/public/nibbo.svg', 'utf8');
  const executablePath = execFileSync('which', ['chromium'], { encoding: 'utf8' }).trim();
  const browser = await chromium.launch({ executablePath });
  const pngs = new Map<number, Buffer>();
  try {
    for (const size of [16, 32, 48, 64, 128, 256]) {
      const page = await browser.newPage({ viewport: { width: size, height: size } });
      await page.setContent(
        `<html><body style="margin:0;background:transparent">` +
          `<img width="${size}" height="${size}" src="data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}"></body></html>`,
      );
      pngs.set(size, await page.screenshot({ omitBackground: true, type: 'png' }));
      await page.close();
    }
  } finally {
    await browser.close();
  }
  writeFileSync('icons/32x32.png', pngs.get(32)!);
  writeFileSync('icons/128x128.png', pngs.get(128)!);

  // ICO with PNG-compressed images (accepted by every Windows since Vista).
  const images = [...pngs.entries()];
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(([size, data], i) => {
    const at = 6 + 16 * i;
    header.writeUInt8(size >= 256 ? 0 : size, at);
    header.writeUInt8(size >= 256 ? 0 : size, at + 1);
    header.writeUInt16LE(1, at + 4);
    header.writeUInt16LE(32, at + 6);
    header.writeUInt32LE(data.length, at + 8);
    header.writeUInt32LE(offset, at + 12);
    offset += data.length;
  });
  writeFileSync('icons/icon.ico', Buffer.concat([header, ...images.map(([, d]) => d)]));
}

void main();
