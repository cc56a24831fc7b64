// The pet through a long day on the real program under Xvfb (llvmpipe, no
// GPU): eight hours of its life (LONGRUN_HOURS) run as frames back to back
// through the page's own frame loop (`advance`: every step 0.2 s on from the
// last, drawn whenever the screen would change), so scenes, walks, naps,
// dreams and symbols come and go as they would over a day, in minutes.
// Figures: the growth of the program's PSS (host and web processes) from the
// first simulated half hour to the end, and of the time a drawn frame takes.
// The page's wall clock is not sped up: what runs on it (saves, the daily
// clock's hours, the sense poll) keeps real time.
import { existsSync } from 'node:fs';
import { report } from './report';
import { treePssKiB } from './procFigures';
import { startDesktop } from '../tests/host/desktop';
import { hostBinary, petDrawn, startHost, type Host } from '../tests/host/host';

const HOURS = Number(process.env['LONGRUN_HOURS'] ?? 8);
/** Simulated seconds per page call: a few seconds of real work, so the page's own timers run in between. */
const CHUNK_S = 120;

interface Chunk {
  frames: number;
  drawn: number;
  drawMs: number;
}

async function run(host: Host, seconds: number): Promise<Chunk> {
  const total: Chunk = { frames: 0, drawn: 0, drawMs: 0 };
  for (let done = 0; done < seconds; done += CHUNK_S) {
    const c = await host.evaluate<Chunk>('main', `return globalThis.__pomuDesk.advance(${Math.min(CHUNK_S, seconds - done)});`);
    total.frames += c.frames;
    total.drawn += c.drawn;
    total.drawMs += c.drawMs;
    // Let the page's timers, the sense poll and the collector have their turn.
    await new Promise((r) => setTimeout(r, 300));
  }
  return total;
}

/** PSS once the page has been left alone for a while (its collector runs when idle). */
async function settledPss(pid: number): Promise<number> {
  await new Promise((r) => setTimeout(r, 8000));
  return treePssKiB(pid);
}

async function main(): Promise<void> {
  if (!existsSync(hostBinary)) {
    console.error('longrun bench: the test build is needed (make build-test)');
    process.exit(1);
  }
  const desk = await startDesktop({ strut: 48 });
  try {
    const host = await startHost(desk);
    try {
      desk.xdotool('mousemove', String(desk.width - 5), '5');
      await petDrawn(host);
      const t0 = Date.now();
      await run(host, 1800);
      const early = await run(host, 600);
      const pss0 = await settledPss(host.proc.pid!);
      await run(host, Math.max(0, HOURS * 3600 - 3000));
      const late = await run(host, 600);
      const pss1 = await settledPss(host.proc.pid!);
      const ms0 = early.drawMs / Math.max(1, early.drawn);
      const ms1 = late.drawMs / Math.max(1, late.drawn);
      console.log(
        `longrun: ${HOURS} h in ${((Date.now() - t0) / 60000).toFixed(1)} min; PSS ${(pss0 / 1024).toFixed(1)} -> ${(pss1 / 1024).toFixed(1)} MB; ` +
          `drawn frame ${ms0.toFixed(2)} -> ${ms1.toFixed(2)} ms (${early.drawn}/${early.frames} and ${late.drawn}/${late.frames} frames drawn)`,
      );
      report(`desk-memory-growth-${HOURS}h`, (100 * (pss1 - pss0)) / pss0, '%', 5);
      report(`desk-frame-time-growth-${HOURS}h`, ms1 / Math.max(1e-3, ms0), 'x', 1.1);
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
