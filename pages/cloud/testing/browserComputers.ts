// Computers as browser profiles of their own, for browser tests and
// benchmarks: each a fresh page context of the harness with the page side
// in pageComputer.ts, signed in with the auth stand-in's tokens.
import { afterAll, beforeAll } from 'vitest';
import { startRelay, type Relay } from '../../../relay/test/harness';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../../../tests/harness';
import { startAuthStandIn, type AuthStandIn } from '../../../tools/auth-standin';

const MODULE = 'pages/cloud/testing/pageComputer.ts';

type PageMods = { __mods: Record<string, typeof import('./pageComputer')> };

/**
 * A fresh browser profile signed in as `email` with `tokens` (a token
 * response of the stand-in), on the service whose settings text `service`
 * gives for the pages' origin (the relay must allow it).
 */
export async function openComputer(service: (origin: string) => Promise<string>, tokens: unknown, email: string): Promise<PageHandle> {
  const h = await openPage(BLANK_PATH, { bridge: false });
  await h.load(MODULE);
  await h.page.evaluate(
    ([m, s, t, e]) => (globalThis as unknown as PageMods).__mods[m]!.signIn(s, JSON.parse(t), e),
    [MODULE, await service(h.origin), JSON.stringify(tokens), email] as const,
  );
  return h;
}

/** Runs `body`, the text of an async function body over the page's `devices` and `arg`, in the page. */
export function inPage<T>(h: PageHandle, body: string, arg: unknown = null): Promise<T> {
  return h.page.evaluate(`(async (arg) => { const devices = globalThis.__mods['${MODULE}'].devices(); ${body} })(${JSON.stringify(arg)})`) as Promise<T>;
}

export interface BrowserCloud {
  readonly auth: AuthStandIn;
  /** The relay, started on first use for the harness's page origin `origin`. */
  relay(origin: string): Promise<Relay>;
  /** The settings text of the stand-in and the relay for pages of `origin`. */
  service(origin: string): Promise<string>;
}

/** The auth stand-in for a browser test file, and the relay once a page's origin is known; both end with the harness. */
export function useBrowserCloud(): BrowserCloud {
  let auth: AuthStandIn | undefined;
  let relay: Relay | null = null;
  beforeAll(async () => {
    auth = await startAuthStandIn({ otpIntervalSec: 0 });
  });
  afterAll(async () => {
    await closeHarness();
    await relay?.stop();
    await auth?.close();
  });
  const cloud: BrowserCloud = {
    get auth() {
      return auth!;
    },
    async relay(origin) {
      relay ??= await startRelay({ supabaseUrl: auth!.origin, origins: origin });
      return relay;
    },
    async service(origin) {
      const r = await cloud.relay(origin);
      return JSON.stringify({ relay: r.url, auth: auth!.origin, key: auth!.key, label: 'Test' });
    },
  };
  return cloud;
}
