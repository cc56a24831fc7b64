import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage } from '../harness';

// The software tier stands in for the GPU on machines without one: the pet
// must look the same there. Both tiers draw the default pet at the same
// turn; their pictures are shrunk to one grid and compared.
afterAll(closeHarness);

const GW = 70;
const GH = 83;

async function picture(tier: string, angle: number, look: string): Promise<number[]> {
  const h = await openPage(`/dev.html?tier=${tier}&spin=0&angle=${angle}&time=1${look}`, { bridge: false, viewport: { width: 300, height: 340 } });
  const page = h.page;
  await page.waitForFunction(() => (window.__pomuDev?.frames ?? 0) > 0);
  const px = await page.evaluate(
    ([w, h]) => {
      window.__pomuDev!.time(1);
      const small = document.createElement('canvas');
      small.width = w;
      small.height = h;
      const g = small.getContext('2d')!;
      g.drawImage(document.querySelector('canvas')!, 0, 0, w, h);
      return Array.from(g.getImageData(0, 0, w, h).data);
    },
    [GW, GH] as const,
  );
  await h.close();
  return px;
}

function compare(a: number[], b: number[]) {
  let both = 0;
  let either = 0;
  let diff = 0;
  let solid = 0;
  for (let i = 0; i < GW * GH; i++) {
    const ia = a[i * 4 + 3]! > 128;
    const ib = b[i * 4 + 3]! > 128;
    if (ia && ib) both++;
    if (ia || ib) either++;
    if (a[i * 4 + 3]! > 230 && b[i * 4 + 3]! > 230) {
      solid++;
      for (let c = 0; c < 3; c++) diff += Math.abs(a[i * 4 + c]! - b[i * 4 + c]!);
    }
  }
  return { overlap: both / either, colour: diff / (3 * solid), covered: either };
}

/** Brightness of the darkest 3 × 3 block inside a box of the grid. */
function darkest(p: number[], x0: number, y0: number, x1: number, y1: number): number {
  let low = 255;
  for (let y = y0; y + 3 <= y1; y++) {
    for (let x = x0; x + 3 <= x1; x++) {
      let sum = 0;
      for (let dy = 0; dy < 3; dy++) {
        for (let dx = 0; dx < 3; dx++) {
          const i = ((y + dy) * GW + x + dx) * 4;
          sum += p[i + 3]! > 200 ? (p[i]! + p[i + 1]! + p[i + 2]!) / 3 : 255;
        }
      }
      low = Math.min(low, sum / 9);
    }
  }
  return low;
}

describe('the software tier draws the pet as the GPU does', () => {
  it.each([
    ['from the front', 0, ''],
    ['turned a little', 0.35, ''],
    ['from the side', 1.5, ''],
    ['from behind', Math.PI, ''],
    ['with bunny ears and a tail, from behind', 2.6, '&look.ears=bunny&look.tail=true'],
    ['lite, turned a little', 0.35, '&lite=1'],
  ])('%s', async (_what, angle, look) => {
    const [gpu, sw] = await Promise.all([picture('gpu', angle, look), picture('software', angle, look)]);
    const c = compare(gpu, sw);
    expect(c.covered).toBeGreaterThan(GW * GH * 0.15);
    // same silhouette: no holes, no missing or extra parts
    expect(c.overlap).toBeGreaterThan(0.93);
    // colours close (mean channel difference out of 255)
    expect(c.colour).toBeLessThan(16);
    if (angle === 0) {
      // the dark face screen is on the front of the head in both
      for (const p of [gpu, sw]) expect(darkest(p, 20, 35, 50, 60)).toBeLessThan(60);
    }
  });
});
