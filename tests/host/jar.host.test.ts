// The memory jar counted from both windows of the real program at once. Local
// storage reaches the other web view a moment after a write, so each window
// counting right after the other's turn must still see that turn's count.
import { build } from 'esbuild';
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { useTestDesktop } from './testDesktop';

const { host } = useTestDesktop({ host: { mapped: false, end: 'kill' } });

async function jarCode(): Promise<string> {
  const bundle = await build({
    stdin: { contents: "export * from './pages/link/jar/index.ts';", resolveDir: process.cwd(), loader: 'ts' },
    bundle: true,
    format: 'iife',
    globalName: '__pomuJar',
    platform: 'browser',
    target: 'es2022',
    write: false,
    logLevel: 'silent',
  });
  return bundle.outputFiles[0]!.text;
}

describe('the jar in the pet window and the editor', () => {
  it('counts a gesture both windows hear of once, and every pat of both, counting in turns', async () => {
    const code = await jarCode();
    await host.openEditor(null);
    await waitFor('editor page', () => host.evaluate<boolean>('editor', `return location.pathname === '/editor.html' && document.readyState === 'complete'`));
    const jarIn = `if (!globalThis.__pomuJar) { ${code}; globalThis.__pomuJar = __pomuJar; }
      const jar = globalThis.__pomuJar.createJar({ store: localStorage, now: () => Date.now(), seed: false });`;
    await host.evaluate('main', `${jarIn} await jar.startOver(); return 0;`);
    // Each window waits for its last count, so the lock changes window on nearly every count.
    for (const label of ['main', 'editor']) {
      await host.evaluate(
        label,
        `${jarIn} globalThis.__jarTurns = null;
         (async () => {
           let shared = 0;
           for (let i = 0; i < 40; i++) {
             if (await jar.jarCount('hug', { id: 'gesture-' + i, source: 'together' })) shared++;
             await jar.jarCount('pat', { source: 'personal' });
           }
           globalThis.__jarTurns = shared;
         })();
         return 0;`,
      );
    }
    const shared: number[] = [];
    for (const label of ['main', 'editor']) {
      await waitFor(`${label} done`, () => host.evaluate<boolean>(label, 'return globalThis.__jarTurns !== null;'), 60_000);
      shared.push(await host.evaluate<number>(label, 'return globalThis.__jarTurns;'));
    }
    expect(shared[0]! + shared[1]!).toBe(40);
    const rec = JSON.parse(await host.evaluate<string>('main', "return localStorage.getItem('nibbo.jar');"));
    expect(rec.totals).toEqual({ hug: 40, pat: 80 });
    expect(rec.interactions).toHaveLength(40);
    expect(rec.sources.personal.totals).toEqual({ pat: 80 });
  });
});
