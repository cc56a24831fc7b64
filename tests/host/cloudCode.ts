// The pages' cloud code as one script, for tests that run it inside the real
// program's windows (the pages only load it once the Connect pages exist).
import { build } from 'esbuild';

/** An iife that defines `__pomuCloud` with everything pages/cloud exports. */
export async function cloudCodeBundle(): Promise<string> {
  const bundle = await build({
    entryPoints: ['pages/cloud/index.ts'],
    bundle: true,
    format: 'iife',
    globalName: '__pomuCloud',
    platform: 'browser',
    target: 'es2022',
    write: false,
    logLevel: 'silent',
  });
  return bundle.outputFiles[0]!.text;
}
