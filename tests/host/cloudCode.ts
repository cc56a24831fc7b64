// The pages' cloud code as one script, for tests that run it inside the real
// program's windows (the pages only load it once the Connect pages exist).
import { build } from 'esbuild';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { startRelay, type Relay, type RelayOptions } from '../../relay/test/harness';
import { startFaultProxy, type FaultProxy } from '../support/faultProxy';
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

export interface CloudServicesOptions {
  /** Keeps the relay's storage in a folder (`relayState`) that a restart of the relay finds again. */
  persist?: boolean;
  /** Puts a fault proxy in front of the relay: the programs are given its address. */
  proxy?: boolean;
}

export interface CloudServices {
  readonly auth: AuthStandIn;
  readonly relay: Relay;
  /** The relay's address as the programs are given it (the proxy's, when there is one). */
  readonly relayUrl: string;
  /** The fault proxy in front of the relay (only with `proxy`). */
  readonly proxy: FaultProxy;
  /** The folder of the relay's stored objects (only with `persist`). */
  readonly relayState: string;
  /** Stops the relay, runs `meanwhile` while it is down, and starts it again on its port and storage. */
  restartRelay(meanwhile?: () => Promise<void>): Promise<void>;
  /** The cloud code (`cloudCodeBundle`), for a file's own helpers. */
  readonly code: string;
  /** Runs `body` in the pet window of `h` with the cloud code as `m` and the page's devices as `devices`. */
  inPet<T>(h: Host, body: string): Promise<T>;
  /** Starts a program on `home` and signs its pet window in to these services as `email`. */
  signedIn(testDesktop: TestDesktop, home: string, email: string): Promise<Host>;
}

/** Starts the auth stand-in and the relay (allowing the program's origin) for a test file, and the cloud code to run in the programs. */
export function useCloudServices(options: CloudServicesOptions = {}): CloudServices {
  let auth: AuthStandIn | undefined;
  let relay: Relay | undefined;
  let proxy: FaultProxy | undefined;
  let relayOptions: RelayOptions | undefined;
  let inject = '';
  const relayState = options.persist ? mkdtempSync(join(tmpdir(), 'pomu-relay-')) : '';
  beforeAll(async () => {
    auth = await startAuthStandIn({ otpIntervalSec: 0 });
    relayOptions = { supabaseUrl: auth.origin, origins: 'nibbo://app', ...(relayState ? { persist: relayState } : {}) };
    relay = await startRelay(relayOptions);
    relayOptions.port = Number(new URL(relay.url).port);
    if (options.proxy) proxy = await startFaultProxy(() => relay!.url);
    inject = await cloudCodeBundle();
  });
  afterAll(async () => {
    await proxy?.close();
    await relay?.stop();
    await auth?.close();
    if (relayState) rmSync(relayState, { recursive: true, force: true });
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
    get relayUrl() {
      return proxy?.url ?? relay!.url;
    },
    get proxy() {
      if (!proxy) throw new Error('these cloud services have no proxy');
      return proxy;
    },
    get relayState() {
      if (!relayState) throw new Error("these cloud services keep no relay storage");
      return relayState;
    },
    async restartRelay(meanwhile) {
      await relay?.stop();
      await meanwhile?.();
      relay = await startRelay(relayOptions!);
    },
    get code() {
      return inject;
    },
    inPet,
    async signedIn(testDesktop, home, email) {
      const h = await petProgram(testDesktop, home);
      const service = JSON.stringify({ relay: proxy?.url ?? relay!.url, auth: auth!.origin, key: auth!.key, label: 'Local' });
      await h.evaluate('main', `localStorage.setItem('nibbo.cloud.service', ${JSON.stringify(service)}); return true;`);
      await inPet(h, `await m.pageAccount().storeTokens(${JSON.stringify(auth!.signIn(email))}, ${JSON.stringify(email)}); return true;`);
      return h;
    },
  };
}
