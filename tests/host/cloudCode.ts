// The pages' cloud code as one script, for tests that run it inside the real
// program's windows (the pages only load it once the Connect pages exist).
import { build } from 'esbuild';
import { afterAll, beforeAll } from 'vitest';
import { startRelay, type Relay } from '../../relay/test/harness';
import { startAuthStandIn, type AuthStandIn } from '../../tools/auth-standin';
import { waitFor } from './desktop';
import type { Host } from './host';
import type { TestDesktop } from './testDesktop';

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

/** Starts a program on `home` and waits for its pet page. */
export async function petProgram(testDesktop: TestDesktop, home: string): Promise<Host> {
  const h = await testDesktop.start(home);
  await waitFor('pet page', () => h.evaluate<boolean>('main', `return location.origin === 'nibbo://app' && document.readyState === 'complete'`));
  return h;
}

export interface CloudServices {
  readonly auth: AuthStandIn;
  readonly relay: Relay;
  /** The cloud code (`cloudCodeBundle`), for a file's own helpers. */
  readonly code: string;
  /** Runs `body` in the pet window of `h` with the cloud code as `m` and the page's devices as `devices`. */
  inPet<T>(h: Host, body: string): Promise<T>;
  /** Starts a program on `home` and signs its pet window in to these services as `email`. */
  signedIn(testDesktop: TestDesktop, home: string, email: string): Promise<Host>;
}

/** Starts the auth stand-in and the relay (allowing the program's origin) for a test file, and the cloud code to run in the programs. */
export function useCloudServices(): CloudServices {
  let auth: AuthStandIn | undefined;
  let relay: Relay | undefined;
  let inject = '';
  beforeAll(async () => {
    auth = await startAuthStandIn({ otpIntervalSec: 0 });
    relay = await startRelay({ supabaseUrl: auth.origin, origins: 'nibbo://app' });
    inject = await cloudCodeBundle();
  });
  afterAll(async () => {
    await relay?.stop();
    await auth?.close();
  });
  const inPet = <T>(h: Host, body: string) =>
    h.evaluate<T>('main', `if (!globalThis.__pomuCloud) { ${inject}; globalThis.__pomuCloud = __pomuCloud; }
      const m = globalThis.__pomuCloud; const devices = m.pageDevices(); ${body}`);
  return {
    get auth() {
      return auth!;
    },
    get relay() {
      return relay!;
    },
    get code() {
      return inject;
    },
    inPet,
    async signedIn(testDesktop, home, email) {
      const h = await petProgram(testDesktop, home);
      const service = JSON.stringify({ relay: relay!.url, auth: auth!.origin, key: auth!.key, label: 'Local' });
      await h.evaluate('main', `localStorage.setItem('nibbo.cloud.service', ${JSON.stringify(service)}); return true;`);
      await inPet(h, `await m.pageAccount().storeTokens(${JSON.stringify(auth!.signIn(email))}, ${JSON.stringify(email)}); return true;`);
      return h;
    },
  };
}
