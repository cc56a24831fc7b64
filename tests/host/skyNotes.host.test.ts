// A sky note traced on the real program's desk (WebKitGTK under Xvfb): the
// drawing plays in the sky bubble stroke by stroke with the pen in the pet's
// hand, and ends whole.
import { beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { useTestDesktop } from './testDesktop';
import { encodeTrace, skyShape } from '../../pages/link/sky';

const { host, shot } = useTestDesktop({ width: 1280, height: 800, strut: 40, host: true });

beforeAll(async () => {
  await waitFor('a few frames', async () => (await host.evaluate<number>('main', 'return globalThis.__pomuDesk.renders;')) > 2, 15_000);
  await host.evaluate('main', 'globalThis.__pomuDesk.behaviour.life.stop(); return 0;');
}, 60_000);

describe('a sky note on the desk', () => {
  it('is traced in its bubble with the pet’s hand on the pen', async () => {
    const trace = encodeTrace(skyShape('heart'))!;
    const played = await host.evaluate<boolean>(
      'main',
      `return globalThis.__pomuDesk.interaction.skyNotes.play(${JSON.stringify(trace)}, { t: 'for you', tone: 'tender', trace: ${JSON.stringify(trace)}, at: Date.now() });`,
    );
    expect(played).toBe(true);
    await waitFor('the pen halfway', () => host.evaluate<boolean>('main', 'const p = globalThis.__pomuDesk.behaviour.state.pen; return p !== undefined && p.x > 0.55;'), 10_000);
    shot('sky-host-tracing');
    await waitFor('the drawing done', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.state.pen === undefined;'), 15_000);
    const after = await host.evaluate<{ sky: boolean; buttons: string[] }>(
      'main',
      `const b = document.getElementById('bubble');
       return { sky: b.classList.contains('sky') && b.classList.contains('on'), buttons: [...document.querySelectorAll('#acts button')].map((x) => x.textContent) };`,
    );
    expect(after).toEqual({ sky: true, buttons: ['Replay', 'Read note'] });
    shot('sky-host-traced');
  });
});
