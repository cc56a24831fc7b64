// The pages' cloud code as one script, for tests that run it inside the real
// program's windows (the pages only load it once the Connect pages exist).
import { build } from 'esbuild';

/**
 * An iife that defines `__pomuCloud` with everything pages/cloud exports, and
 * the partner side's `MESSAGE_RULES` that a page's archive files by.
 */
export async function cloudCodeBundle(): Promise<string> {
  const bundle = await build({
    stdin: {
      contents: "export * from './pages/cloud/index.ts'; export { MESSAGE_RULES } from './pages/link/delivery.ts';",
      resolveDir: process.cwd(),
      loader: 'ts',
    },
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
