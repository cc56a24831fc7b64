// Serving the largest page file (three.js) from the compiled-in asset table:
// median over 200 requests, Brotli decoding included. Budget 5 ms.
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { report } from './report';

const out = execFileSync(fileURLToPath(new URL('../build/pomu-serve-bench', import.meta.url)), { encoding: 'utf8' }).trim();
const [path, bytes, median] = out.split(' ');
console.error(`largest entry ${path}: ${bytes} bytes`);
report('host_serve_largest_entry_median', Number(median), 'ms', 5);
