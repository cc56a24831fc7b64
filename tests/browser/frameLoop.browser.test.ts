// The pet page's frame loop outlives failures: a step hook that throws once
// leaves the pet stepping, and a renderer that keeps throwing gives way to the
// tier below it.
import { afterAll, expect, it } from 'vitest';
import { closeHarness, openPage } from '../harness';

afterAll(closeHarness);

const open = () => openPage('/index.html', { viewport: { width: 300, height: 308 }, transparent: true });

it('keeps stepping after a hook throws once, and reports it once', async () => {
  const h = await open();
  try {
    await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
    const before = await h.page.evaluate(() => {
      const d = globalThis.__pomuDesk!;
      let thrown = false;
      d.behaviour.hooks.calls = () => {
        if (thrown) return;
        thrown = true;
        throw new Error('a hook failed');
      };
      d.scheduler.wake();
      return d.steps;
    });
    await expect.poll(() => h.page.evaluate(() => globalThis.__pomuDesk!.steps), { timeout: 5000 }).toBeGreaterThan(before + 3);
    expect(h.errors.filter((e) => e.includes('a hook failed'))).toHaveLength(1);
  } finally {
    await h.context.close();
  }
});

it('falls back a tier when drawing keeps failing, and draws again there', async () => {
  const h = await open();
  try {
    await h.page.waitForFunction(() => (globalThis.__pomuDesk?.renders ?? 0) > 0);
    const first = await h.page.evaluate(() => {
      const d = globalThis.__pomuDesk!;
      const r = d.renderer;
      r.render = () => {
        throw new Error('the renderer failed');
      };
      d.scheduler.wake();
      return { tier: r.tier, canvases: document.querySelectorAll('canvas').length };
    });
    const next = first.tier === 'gpu' ? 'software' : 'still';
    await expect.poll(() => h.page.evaluate(() => globalThis.__pomuDesk!.renderer.tier), { timeout: 8000 }).toBe(next);
    const renders = await h.page.evaluate(() => globalThis.__pomuDesk!.renders);
    await h.page.evaluate(() => {
      globalThis.__pomuDesk!.behaviour.ctx.hop(3);
      globalThis.__pomuDesk!.scheduler.wake();
    });
    await expect.poll(() => h.page.evaluate(() => globalThis.__pomuDesk!.renders), { timeout: 5000 }).toBeGreaterThan(renders);
    // The new tier's canvas took the old one's place.
    expect(await h.page.evaluate(() => document.querySelectorAll('canvas').length)).toBe(first.canvases);
  } finally {
    await h.context.close();
  }
});
