// Extra environment for the program a host benchmark starts, to measure the
// engine's own settings without a rebuild: POMU_BENCH_ENV="JSC_useJIT=0 …".
export function programEnv(): Record<string, string> {
  const out: Record<string, string> = {};
  for (const pair of (process.env['POMU_BENCH_ENV'] ?? '').split(/\s+/)) {
    const at = pair.indexOf('=');
    if (at > 0) out[pair.slice(0, at)] = pair.slice(at + 1);
  }
  return out;
}
