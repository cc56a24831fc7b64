// The services of a browser test file's computers: the auth stand-in, and
// the relay in workerd started for the harness pages' origin when the first
// computer asks for the service settings; both stopped with the harness
// after the file's tests.
import { afterAll, beforeAll } from 'vitest';
import { startRelay, type Relay } from '../../../relay/test/harness';
import { closeHarness } from '../../../tests/harness';
import { startAuthStandIn, type AuthStandIn } from '../../../tools/auth-standin';

export interface BrowserCloud {
  auth(): AuthStandIn;
  /** The relay, once a computer asked for the service. */
  relay(): Relay;
  /** The service settings text for pages of `origin` (the relay allows it). */
  service(origin: string): Promise<string>;
}

export function useBrowserCloud(): BrowserCloud {
  let auth: AuthStandIn | null = null;
  let relay: Relay | null = null;
  beforeAll(async () => {
    auth = await startAuthStandIn({ otpIntervalSec: 0 });
  });
  afterAll(async () => {
    await closeHarness();
    await relay?.stop();
    await auth?.close();
  });
  return {
    auth: () => auth!,
    relay: () => relay!,
    async service(origin) {
      relay ??= await startRelay({ supabaseUrl: auth!.origin, origins: origin });
      return JSON.stringify({ relay: relay.url, auth: auth!.origin, key: auth!.key, label: 'Test' });
    },
  };
}
