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

/** What a process's PSS is made of (KiB). */
export interface PssParts {
  /** Anonymous mappings and stacks: the script heap, compiled code, graphics buffers. */
  anon: number;
  /** The C heap (brk). */
  heap: number;
  /** Mapped files: the pages of program and library code and data this process has touched. */
  files: number;
  /** Shared memory between the engine's processes. */
  shared: number;
}

export const PSS_PARTS: readonly (keyof PssParts)[] = ['anon', 'heap', 'files', 'shared'];

/** PSS parts of each process of the tree, by process name (the comm name, e.g. "WebKitWebProces"). */
export function treePssParts(root: number): Map<string, PssParts> {
  const out = new Map<string, PssParts>();
  for (const pid of processTree(root)) {
    let text: string;
    let name: string;
    try {
      text = readFileSync(`/proc/${pid}/smaps`, 'utf8');
      name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    const parts = out.get(name) ?? { anon: 0, heap: 0, files: 0, shared: 0 };
    let part: keyof PssParts = 'anon';
    for (const line of text.split('\n')) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (head) {
        const path = head[1]!;
        if (path === '[heap]') part = 'heap';
        else if (path.startsWith('/memfd:') || path.startsWith('/dev/shm/')) part = 'shared';
        else if (path.startsWith('/')) part = 'files';
        else part = 'anon';
        continue;
      }
      const pss = /^Pss:\s+(\d+) kB/.exec(line);
      if (pss) parts[part] += Number(pss[1]);
    }
    out.set(name, parts);
  }
  return out;
}
