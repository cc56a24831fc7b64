import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { closeHarness, openPage } from '../harness';

// Headless Chromium gives WebGL2 on SwiftShader; the other machines the pet
// meets are made by stubbing what the canvas and the context report.
afterAll(closeHarness);

interface Seen {
  tier: string;
  software: boolean | null;
  simplified: boolean;
  pixelRatio: number | null;
  label: string | null;
  canvasId: string;
  canvasClass: string;
  canvases: number;
  background: string;
  inked: number;
}

async function open(stub: string, query = '', scale = 2): Promise<{ page: Page; close: () => Promise<void>; seen: Seen }> {
  const h = await openPage(`/dev.html?spin=0${query}`, {
    bridge: false,
    viewport: { width: 300, height: 340 },
    deviceScaleFactor: scale,
    ...(stub ? { init: stub } : {}),
  });
  const page = h.page;
  await page.waitForFunction(() => window.__pomuDev && (window.__pomuDev.frames > 0 || window.__pomuDev.tier === 'still'));
  const seen = await page.evaluate(() => {
    const h = window.__pomuDev!;
    const canvas = document.querySelector('canvas')!;
    let inked = 0;
    if (h.tier === 'software') {
      const d = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 3; i < d.length; i += 4) if (d[i]! > 0) inked++;
    }
    return {
      tier: h.tier,
      software: h.software,
      simplified: h.simplified,
      pixelRatio: h.pixelRatio,
      label: h.label,
      canvasId: h.canvasId,
      canvasClass: h.canvasClass,
      canvases: document.querySelectorAll('canvas').length,
      background: canvas.style.backgroundImage,
      inked,
    };
  });
  // no tier may fail loudly: the fallbacks are silent
  expect(h.errors).toEqual([]);
  return { page, close: () => h.close(), seen };
}

// Page-side stubs, as source text for addInitScript.
const firstAttemptFails = `
  const real = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attrs) {
    if (type === 'webgl2' && attrs && attrs.failIfMajorPerformanceCaveat) return null;
    return real.call(this, type, attrs);
  };`;
const nameHidden = `
  const realExt = WebGL2RenderingContext.prototype.getExtension;
  WebGL2RenderingContext.prototype.getExtension = function (name) {
    return name === 'WEBGL_debug_renderer_info' ? null : realExt.call(this, name);
  };`;
const realGpuName = `
  const realParam = WebGL2RenderingContext.prototype.getParameter;
  WebGL2RenderingContext.prototype.getParameter = function (p) {
    return p === 0x9246 ? 'ANGLE (NVIDIA, NVIDIA GeForce RTX 3060)' : realParam.call(this, p);
  };`;
const noContexts = (types: string[]) => `
  const realGet = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attrs) {
    return ${JSON.stringify(types)}.includes(type) ? null : realGet.call(this, type, attrs);
  };`;
const rendererThrows = `
  WebGL2RenderingContext.prototype.getShaderPrecisionFormat = function () { throw new Error('driver fault'); };`;

describe('createRenderer chooses the tier', () => {
  it('uses the GPU on SwiftShader, marked software, at a pixel ratio of at most 1', async () => {
    const { close, seen } = await open('');
    expect(seen).toMatchObject({ tier: 'gpu', software: true, simplified: false, pixelRatio: 1, label: null });
    await close();
  });

  it('trusts a real GPU up to a pixel ratio of 2, 0.75 in lite mode', async () => {
    const a = await open(realGpuName, '', 3);
    expect(a.seen).toMatchObject({ tier: 'gpu', software: false, pixelRatio: 2 });
    await a.close();
    const b = await open(realGpuName, '&lite=1', 3);
    expect(b.seen).toMatchObject({ tier: 'gpu', software: false, pixelRatio: 0.75 });
    await b.close();
  });

  it('marks the GPU software when only the second attempt succeeds and no name can be read', async () => {
    const a = await open(firstAttemptFails + nameHidden);
    expect(a.seen).toMatchObject({ tier: 'gpu', software: true, pixelRatio: 1 });
    await a.close();
    // a readable name of a real GPU overrides the failed first attempt
    const b = await open(firstAttemptFails + realGpuName);
    expect(b.seen).toMatchObject({ tier: 'gpu', software: false });
    await b.close();
    // a hidden name alone, with the first attempt fine, is no sign of emulation
    const c = await open(realGpuName + nameHidden);
    expect(c.seen).toMatchObject({ tier: 'gpu', software: false });
    await c.close();
  });

  it('draws with the software tier and says so in the label when there is no WebGL2', async () => {
    const { page, close, seen } = await open(noContexts(['webgl2']));
    expect(seen).toMatchObject({ tier: 'software', software: null, simplified: true, label: 'Pomu in simplified graphics mode' });
    expect(seen.inked).toBeGreaterThan(5000);
    // The WebGL renderer's chunk is fetched only once a WebGL context exists.
    const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name));
    expect(fetched.some((name) => name.includes('/assets/three-'))).toBe(true);
    expect(fetched.filter((name) => name.includes('gpuRenderer'))).toEqual([]);
    await close();
  });

  it('shows the still picture when there is no 2D context either', async () => {
    const { page, close, seen } = await open(noContexts(['webgl2', '2d']));
    expect(seen).toMatchObject({ tier: 'still', simplified: true, label: 'Pomu in simplified graphics mode' });
    expect(seen.background).toContain('pet-still.png');
    const loaded = await page.evaluate(
      () => new Promise<boolean>((ok) => {
        const img = new Image();
        img.onload = () => ok(img.naturalWidth === 256 && img.naturalHeight === 256);
        img.onerror = () => ok(false);
        img.src = '/pet-still.png';
      }),
    );
    expect(loaded).toBe(true);
    await close();
  });

  it('reaches the software tier on a fresh canvas when the GPU renderer fails after the context was made', async () => {
    const { page, close, seen } = await open(rendererThrows);
    expect(seen).toMatchObject({
      tier: 'software',
      label: 'Pomu in simplified graphics mode',
      canvasId: 'c',
      canvasClass: 'pet-canvas',
      canvases: 1,
    });
    expect(seen.inked).toBeGreaterThan(5000);
    // the replacement keeps the page's CSS size
    const size = await page.evaluate(() => [document.querySelector('canvas')!.style.width, document.querySelector('canvas')!.style.height]);
    expect(size).toEqual(['280px', '330px']);
    await close();
  });
});
