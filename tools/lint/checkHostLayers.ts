// `make lint`'s check of the host's include layering (hostLayers.ts):
//   tsx tools/lint/checkHostLayers.ts src
import { readFileSync, readdirSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { layerFaults, type SourceFile } from './hostLayers';

function sources(root: string, dir = root): SourceFile[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sources(root, path);
    if (!/\.(h|cc|in)$/.test(entry.name)) return [];
    return [{ path: relative(root, path).split(sep).join('/'), text: readFileSync(path, 'utf8') }];
  });
}

const root = process.argv[2] ?? 'src';
const faults = layerFaults(sources(root));
for (const fault of faults) console.error(fault);
if (faults.length > 0) {
  console.error(`${faults.length} use(s) of folders against the host's layers; the order is in tools/lint/hostLayers.ts.`);
  process.exit(1);
}
