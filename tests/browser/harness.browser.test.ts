import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, startStaticServer } from '../harness';

afterAll(closeHarness);

describe('static server', () => {
  it('serves files with their types and nothing outside its root', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'pomu-static-'));
    writeFileSync(join(dir, 'index.html'), '<p>hi</p>');
    writeFileSync(join(dir, 'app.js'), 'export {}');
    writeFileSync(join(dir, 'x.svg'), '<svg/>');
    const s = await startStaticServer(dir);
    try {
      expect(s.origin).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
      const get = (p: string) => fetch(s.origin + p);
      expect((await get('/')).headers.get('content-type')).toBe('text/html; charset=utf-8');
      expect((await get('/app.js')).headers.get('content-type')).toBe('text/javascript; charset=utf-8');
      expect((await get('/x.svg')).headers.get('content-type')).toBe('image/svg+xml');
      expect((await get('/missing.js')).status).toBe(404);
      expect((await get('/%2e%2e/%2e%2e/etc/passwd')).status).toBeGreaterThanOrEqual(403);
      expect((await get('/%E0%A4%A')).status).toBe(400);
    } finally {
      await s.close();
    }
  });
});

describe('page harness', () => {
  it('answers the page bridge, records calls and reports failures as the host would', async () => {
    const h = await openPage(BLANK_PATH, {
      bridge: { 'window.scale_factor': 2, sense: (args: Record<string, unknown>) => ({ echo: args }), boom: () => { throw new Error('No such window.'); } },
    });
    await h.load('pages/shared/bridge.ts');
    const out = await h.page.evaluate(async () => {
      const { hostBridge } = globalThis.__mods!['pages/shared/bridge.ts'] as typeof import('../../pages/shared/bridge');
      const b = hostBridge()!;
      const scale = await b.window.scaleFactor();
      await b.window.setPosition(10, 20);
      const size = await b.window.outerSize();
      const sense = await b.invoke('sense', { music: true });
      const failures: string[] = [];
      for (const cmd of ['boom', 'nope']) {
        try {
          await b.invoke(cmd);
        } catch (e) {
          failures.push((e as Error).message);
        }
      }
      return { scale, size, sense, failures };
    });
    expect(out).toEqual({
      scale: 2,
      size: { width: 280, height: 330 },
      sense: { echo: { music: true } },
      failures: ['No such window.', 'Unknown command: nope'],
    });
    expect(h.callsOf('window.set_position').map((c) => c.args)).toEqual([{ x: 10, y: 20 }]);
    expect((await h.waitForCall('sense')).args).toEqual({ music: true });
    await h.close();
  });

  it('without a bridge the page runs standalone', async () => {
    const h = await openPage(BLANK_PATH, { bridge: false });
    await h.load('pages/shared/bridge.ts');
    expect(await h.page.evaluate(() => (globalThis.__mods!['pages/shared/bridge.ts'] as typeof import('../../pages/shared/bridge')).hostBridge())).toBeNull();
    await h.close();
  });

  it('seeds local storage before the page runs and gives each page its own', async () => {
    const seeded = await openPage(BLANK_PATH, { storage: { 'nibbo.cfg': '{"name":"Pip"}' }, init: 'globalThis.__seen = localStorage.getItem("nibbo.cfg");' });
    expect(await seeded.page.evaluate(() => (globalThis as { __seen?: string }).__seen)).toBe('{"name":"Pip"}');
    expect(await seeded.storage()).toEqual({ 'nibbo.cfg': '{"name":"Pip"}' });
    const fresh = await openPage(BLANK_PATH);
    expect(await fresh.storage()).toEqual({});
    await fresh.page.waitForTimeout(200);
    expect([...seeded.errors, ...fresh.errors]).toEqual([]);
    await Promise.all([seeded.close(), fresh.close()]);
  });

  it('a sibling page shares storage and its change events, with a bridge of its own', async () => {
    const pet = await openPage(BLANK_PATH, { bridge: { 'window.scale_factor': 1 } });
    await pet.page.evaluate(() => {
      addEventListener('storage', (e) => {
        (globalThis as { __changed?: string }).__changed = `${e.key}=${e.newValue}`;
      });
    });
    const editor = await pet.openSibling(BLANK_PATH, { bridge: { 'window.scale_factor': 3 } });
    await editor.page.evaluate(() => localStorage.setItem('nibbo.cfg', '{}'));
    await expect.poll(() => pet.page.evaluate(() => (globalThis as { __changed?: string }).__changed)).toBe('nibbo.cfg={}');
    const ask = (h: typeof pet) => h.page.evaluate(() => globalThis.__pomuTestBridge!.call('window.scale_factor', {}));
    expect([await ask(pet), await ask(editor)]).toEqual([1, 3]);
    expect([pet.calls.length, editor.calls.length]).toEqual([1, 1]);
    await pet.close();
    expect(editor.page.isClosed()).toBe(true);
  });

  it('serves the built pages and has WebGL2', async () => {
    const h = await openPage('/index.html', { waitUntil: 'domcontentloaded' });
    expect(h.page.url()).toBe(h.origin + '/index.html');
    const gl = await h.page.evaluate(() => {
      const c = document.createElement('canvas');
      const ctx = c.getContext('webgl2');
      return ctx ? String(ctx.getParameter(ctx.VERSION)) : null;
    });
    expect(gl).toMatch(/WebGL 2/);
    await h.close();
  });

  it('collects page errors and takes screenshots', async () => {
    const h = await openPage(BLANK_PATH, { viewport: { width: 200, height: 100 } });
    await h.page.evaluate(() => {
      document.body.style.background = '#b7a3ee';
      setTimeout(() => {
        throw new Error('kaboom');
      });
    });
    await expect.poll(() => h.errors.join()).toContain('kaboom');
    const file = await h.screenshot('harness-self-test');
    const { readFileSync } = await import('node:fs');
    const png = readFileSync(file);
    expect(png.subarray(1, 4).toString()).toBe('PNG');
    expect(png.readUInt32BE(16)).toBe(200);
    await h.close();
  });
});
