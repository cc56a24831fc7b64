// Contact sheets of a pet at rest as the real program draws it under Xvfb:
// twelve drawn frames in a row, settled and asleep, each cut to the pet and
// doubled pixel for pixel, with the time each was drawn at. For judging by
// eye whether the slow motions (breathing, the tail, the rising "z") look
// smooth at the rate the frame loop draws them.
//   npx tsx bench/restStrips.ts OUT_DIR [NAME]   (POMU_PROGRAM picks another test build)
// writes OUT_DIR/NAME-settled.png and OUT_DIR/NAME-asleep.png.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDesktop } from '../tests/host/desktop';
import { hostBinary, petDrawn, startHost } from '../tests/host/host';
import { SETTLED, SLEEP } from './deskStates';

const FRAMES = 12;

// Copies the canvas after each of the next FRAMES drawings, then lays them
// out in two rows over a desk-like colour, cut to what any of them covers.
const CAPTURE = `
  const d = globalThis.__pomuDesk;
  const frames = [];
  const times = [];
  let last = d.renders;
  const t0 = performance.now();
  while (frames.length < ${FRAMES} && performance.now() - t0 < 60000) {
    await new Promise((r) => setTimeout(r, 4));
    if (d.renders === last) continue;
    last = d.renders;
    const c = d.renderer.canvas;
    const copy = document.createElement('canvas');
    copy.width = c.width;
    copy.height = c.height;
    copy.getContext('2d').drawImage(c, 0, 0);
    frames.push(copy);
    times.push(performance.now() - t0);
  }
  const w = frames[0].width;
  const h = frames[0].height;
  let x0 = w, y0 = h, x1 = 0, y1 = 0;
  for (const f of frames) {
    const px = f.getContext('2d').getImageData(0, 0, w, h).data;
    for (let y = 0; y < h; y++)
      for (let x = 0; x < w; x++)
        if (px[(y * w + x) * 4 + 3] > 0) {
          x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
        }
  }
  x0 = Math.max(0, x0 - 4); y0 = Math.max(0, y0 - 4); x1 = Math.min(w - 1, x1 + 4); y1 = Math.min(h - 1, y1 + 4);
  const cw = x1 - x0 + 1;
  const ch = y1 - y0 + 1;
  const k = 2;
  const cols = ${FRAMES / 2};
  const label = 18;
  const sheet = document.createElement('canvas');
  sheet.width = cols * cw * k;
  sheet.height = 2 * (ch * k + label);
  const g = sheet.getContext('2d');
  g.fillStyle = '#4f6480';
  g.fillRect(0, 0, sheet.width, sheet.height);
  g.imageSmoothingEnabled = false;
  g.font = '13px sans-serif';
  frames.forEach((f, i) => {
    const x = (i % cols) * cw * k;
    const y = Math.floor(i / cols) * (ch * k + label);
    g.drawImage(f, x0, y0, cw, ch, x, y + label, cw * k, ch * k);
    g.fillStyle = '#ffffff';
    g.fillText('#' + (i + 1) + '  ' + Math.round(times[i] - times[0]) + ' ms', x + 4, y + 14);
    g.strokeStyle = '#2c3a4d';
    g.strokeRect(x + 0.5, y + 0.5, cw * k - 1, ch * k + label - 1);
  });
  const gapsMs = times.slice(1).map((t, i) => Math.round(t - times[i]));
  return { png: sheet.toDataURL('image/png').split(',')[1], gapsMs };`;

async function main(): Promise<void> {
  const [out, name = 'rest'] = process.argv.slice(2);
  if (!out) throw new Error('usage: restStrips.ts OUT_DIR [NAME]');
  mkdirSync(out, { recursive: true });
  const desk = await startDesktop({ strut: 48 });
  try {
    const host = await startHost(desk, undefined, process.env['POMU_PROGRAM'] ?? hostBinary);
    try {
      desk.xdotool('mousemove', String(desk.width - 5), '5');
      await petDrawn(host);
      for (const [state, setUp] of [
        ['settled', SETTLED],
        ['asleep', SLEEP],
      ] as const) {
        await host.evaluate('main', setUp);
        // Past the lying down and the first breaths.
        await new Promise((r) => setTimeout(r, 8000));
        const sheet = await host.evaluate<{ png: string; gapsMs: number[] }>('main', CAPTURE);
        const file = join(out, `${name}-${state}.png`);
        writeFileSync(file, Buffer.from(sheet.png, 'base64'));
        console.log(`${file}: gaps between drawn frames ${sheet.gapsMs.join(' ')} ms`);
      }
    } finally {
      await host.stop();
    }
  } finally {
    await desk.stop();
  }
}

main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
