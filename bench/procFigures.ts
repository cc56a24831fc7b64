// Process figures the host benchmarks read from /proc.
import { readFileSync } from 'node:fs';
import { processTree } from '../tests/host/host';

/** PSS (KiB) of `root` and every process below it; `log` gets one line per process. */
export function treePssKiB(root: number, log?: (line: string) => void): number {
  let total = 0;
  for (const pid of processTree(root)) {
    try {
      const m = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      if (!m) continue;
      log?.(`  ${name} ${pid}: ${(Number(m[1]) / 1024).toFixed(1)} MB`);
      total += Number(m[1]);
    } catch {
      // gone already
    }
  }
  return total;
}
