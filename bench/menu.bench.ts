// The pet menu in the real program (WebKit under Xvfb, llvmpipe): time from
// asking for the menu to the first frame painted with it showing, the
// window's growth for it included. Each open is closed again before the next.
import { existsSync } from 'node:fs';
import { startDesktop } from '../tests/host/desktop';
import { hostBinary, petDrawn, startHost } from '../tests/host/host';
import { median, percentile, report } from './report';

async function main(): Promise<void> {
  if (!existsSync(hostBinary)) {
    console.error('menu bench: the test build is needed (make build-test)');
    process.exit(1);
  }
  const desk = await startDesktop({ strut: 48 });
  try {
    const host = await startHost(desk);
    try {
      await host.mapped();
      await petDrawn(host, 2);
      const opens = await host.evaluate<number[]>(
        'main',
        `const d = globalThis.__pomuDesk;
         d.behaviour.life.stop();
         const root = document.getElementById('menu');
         const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
         const out = [];
         for (let i = 0; i < 25; i++) {
           const a = performance.now();
           d.menu.open();
           // Shown once it is no longer sizing (the window has grown), then painted by the next frame.
           if (root.hidden || root.classList.contains('sizing')) {
             await new Promise((r) => {
               const o = new MutationObserver(() => {
                 if (!root.hidden && !root.classList.contains('sizing')) { o.disconnect(); r(); }
               });
               o.observe(root, { attributes: true });
             });
           }
           await frame();
           out.push(performance.now() - a);
           d.menu.view.close();
           await new Promise((r) => setTimeout(r, 120));
         }
         return out.slice(3);`,
      );
      report('menu.open-to-paint.p50', median(opens), 'ms', 50);
      report('menu.open-to-paint.p95', percentile(opens, 95), 'ms', 50);
    } finally {
      await host.stop();
    }
  } finally {
    await desk.stop();
  }
}

void main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
