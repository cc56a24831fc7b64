// The test desktop's GL is Mesa's llvmpipe, emulated on the processor: the
// program turns WebGL off there, so the pet page draws with its own software
// renderer instead of paying for WebGL frames on the processor.
import { beforeAll, describe, expect, it } from 'vitest';
import { petDrawn } from './host';
import { useTestDesktop } from './testDesktop';

const { host } = useTestDesktop({ strut: 48, host: { mapped: false } });

beforeAll(async () => {
  await petDrawn(host);
});

describe('graphics on an emulated GPU', () => {
  it('leaves WebGL off and draws the pet with the software renderer', async () => {
    const seen = await host.evaluate<{ tier: string; label: string | null; webgl2: boolean; webgl: boolean }>('main', `
      const d = globalThis.__pomuDesk;
      const probe = document.createElement('canvas');
      return {
        tier: d.renderer.tier,
        label: d.renderer.canvas.getAttribute('aria-label'),
        webgl2: probe.getContext('webgl2') !== null,
        webgl: document.createElement('canvas').getContext('webgl') !== null,
      };`);
    expect(seen).toEqual({ tier: 'software', label: 'Pomu in simplified graphics mode', webgl2: false, webgl: false });
  });
});
