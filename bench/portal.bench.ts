// The corner portal on the real program under Xvfb (llvmpipe, so the pet
// is drawn by the software tier), at size 1.25: a 350 × 413 pet box.
// - portal-frame-max / -p95: each frame of eight passages between the
//   corners, from the frame callback's start to its end (the pet step, the
//   pet's drawing and the portal's two canvases);
// - portal-frame-ratio: the passages' median frame over the median frame of
//   the same pet playing gestures without a portal (the pet's own floor,
//   measured in the same run), and that floor's max and p95.
import { existsSync } from 'node:fs';
import { median, percentile, report } from './report';
import { startDesktop, waitFor } from '../tests/host/desktop';
import { hostBinary as POMU_TEST, petAtEase, petDrawn, startHost, type Host } from '../tests/host/host';

const PASSAGES = 8;
const SIZE = 1.25;

const setDesk = (host: Host, corner: string) =>
  host.evaluate(
    'main',
    `localStorage.setItem('nibbo.cfg', JSON.stringify({ v: 2, size: ${SIZE}, desk: { corner: '${corner}' } }));
     globalThis.__pomuDesk.checkConfig();
     return 0;`,
  );

async function main(): Promise<void> {
  if (!existsSync(POMU_TEST)) {
    console.error('portal bench: build/pomu-test is needed (make build-test)');
    process.exit(1);
  }
  const desk = await startDesktop({ strut: 48 });
  try {
    const host = await startHost(desk);
    try {
      desk.xdotool('mousemove', String(desk.width - 5), '5');
      await petDrawn(host, 2);
      await setDesk(host, 'left');
      const box = await host.evaluate<{ tier: string; w: number; h: number }>(
        'main',
        `const c = document.getElementById('c');
         return { tier: globalThis.__pomuDesk.renderer.tier, w: c.offsetWidth, h: c.offsetHeight };`,
      );
      console.error(`portal bench: ${box.tier} tier, pet canvas ${box.w} × ${box.h}`);
      // Each frame's length, read at the next frame's layout stage: with the
      // portal showing, or with a gesture playing and no portal.
      await host.evaluate(
        'main',
        `const d = globalThis.__pomuDesk;
         const b = d.behaviour;
         b.life.stop();
         globalThis.__portalMs = [];
         globalThis.__gestureMs = [];
         globalThis.__passages = 0;
         const tick = b.hooks.deskLayout;
         let was = '';
         b.hooks.deskLayout = (bb, dt, time) => {
           if (was === 'portal') globalThis.__portalMs.push(d.frameMs);
           else if (was === 'gesture') globalThis.__gestureMs.push(d.frameMs);
           tick(bb, dt, time);
           const now = d.layout.portal.phase !== 'none' ? 'portal' : b.state.quirk !== null ? 'gesture' : '';
           // Passages over, counted here: a probe from outside may miss a short one.
           if (was === 'portal' && now !== 'portal') globalThis.__passages++;
           was = now;
         };
         return 0;`,
      );
      for (let i = 0; i < PASSAGES; i++) {
        await petAtEase(host, { portalCooled: true, timeoutMs: 60_000 });
        await setDesk(host, i % 2 === 0 ? 'right' : 'left');
        await waitFor('the passage over', () => host.evaluate<boolean>('main', `return globalThis.__passages > ${i};`), 20_000);
      }
      for (const g of ['wave', 'dance', 'cheer', 'wave']) {
        await host.evaluate('main', `globalThis.__pomuDesk.behaviour.quirk('${g}'); return 0;`);
        await waitFor('the gesture over', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.state.quirk === null;'), 10_000);
      }
      const portal = await host.evaluate<number[]>('main', 'return globalThis.__portalMs;');
      const gesture = await host.evaluate<number[]>('main', 'return globalThis.__gestureMs;');
      console.error(`portal bench: ${portal.length} portal frames, ${gesture.length} gesture frames (median ${median(gesture).toFixed(2)} ms)`);
      report('portal-frame-max', Math.max(...portal), 'ms', 8);
      report('portal-frame-p95', percentile(portal, 95), 'ms', 8);
      report('portal-frame-median', median(portal), 'ms', 8);
      report('portal-frame-ratio', median(portal) / median(gesture), 'x', 1.5);
      // The floor: the same pet's frames without a portal, for the figures above.
      report('portal-floor-frame-max', Math.max(...gesture), 'ms', 8);
      report('portal-floor-frame-p95', percentile(gesture, 95), 'ms', 8);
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
