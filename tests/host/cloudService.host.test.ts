// The test program's pages carry the cloud rules of a test build: loopback
// services count, and the pages' policy lets them reach one (the auth
// stand-in) from the program's own origin. The cloud code itself, injected
// into both windows, signs in and refreshes in the real web engine.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startAuthStandIn, type AuthStandIn } from '../../tools/auth-standin';
import { cloudCodeBundle } from './cloudCode';
import { waitFor } from './desktop';
import { useTestDesktop } from './testDesktop';

let auth: AuthStandIn;

beforeAll(async () => {
  auth = await startAuthStandIn();
});
afterAll(async () => {
  await auth?.close();
});
const { host } = useTestDesktop({ host: { mapped: false, end: 'kill' } });

describe('cloud build settings in the test program', () => {
  it('reach both pages, and a loopback auth service answers from the program origin', async () => {
    await host.openEditor(null);
    await waitFor('editor page', () =>
      host.evaluate<boolean>('editor', `return location.pathname === '/editor.html' && document.readyState === 'complete'`),
    );
    for (const label of ['main', 'editor']) {
      const build = await host.evaluate<unknown>(label, `return JSON.parse(document.querySelector('meta[name="pomu-cloud-build"]').content)`);
      expect(build).toEqual({ workersDomain: 'workers.dev', supabaseDomain: 'supabase.co', loopback: true, service: null });
    }
    const answer = await host.evaluate<unknown>(
      'editor',
      `const r = await fetch(${JSON.stringify(`${auth.origin}/auth/v1/settings`)}, { headers: { apikey: ${JSON.stringify(auth.key)} }, cache: 'no-store', credentials: 'omit' });
       return { status: r.status, origin: location.origin, external: (await r.json()).external };`,
    );
    expect(answer).toMatchObject({ status: 200, origin: 'nibbo://app', external: { google: true, email: true } });
  });

  /** Waits for the pet window to have loaded again since `t` (ms since 1970) and to run. */
  // Times the pages compare are read on the pages' own clock, which need not be the test's.
  const pageNow = () => host.evaluate<number>('main', 'return Date.now();');
  const reloadedSince = (t: number) =>
    waitFor('the pet window reloaded', () =>
      host
        .evaluate<boolean>('main', `return performance.timeOrigin > ${t} && document.readyState === 'complete' && !!globalThis.__pomuDesk;`)
        .catch(() => false),
    );

  it('signs in by e-mail code and lets both windows refresh at once on one refresh token', async () => {
    const inject = await cloudCodeBundle();
    const service = JSON.stringify({ relay: 'http://127.0.0.1:9', auth: auth.origin, key: auth.key, label: 'Local' });
    const servicing = await pageNow();
    await host.evaluate('editor', `localStorage.setItem('nibbo.cloud.service', ${JSON.stringify(service)}); return true;`);
    // The pet window reloads when the service changes; the cloud code goes in again after any reload.
    await reloadedSince(servicing);
    const ACCOUNT = `if (!globalThis.__pomuCloud) { ${inject}; globalThis.__pomuCloud = __pomuCloud; }
      const m = globalThis.__pomuCloud;
      const account = new m.CloudAccount({ service: m.loadEffectiveService(m.pageCloudBuild(), localStorage), sealer: null });`;

    const email = 'engine@example.test';
    await host.evaluate('editor', `${ACCOUNT} await account.requestEmailCode(${JSON.stringify(email)}); return true;`);
    const signingIn = await pageNow();
    const signedIn = await host.evaluate<{ email: string; issuer: string }>(
      'editor',
      `${ACCOUNT} return await account.signInWithEmailCode(${JSON.stringify(email)}, ${JSON.stringify(auth.latestCode(email))});`,
    );
    expect([signedIn.email, signedIn.issuer]).toEqual([email, auth.origin]);
    // A new account reloads the pet window too; it must be back before it is asked to refresh.
    await reloadedSince(signingIn);

    for (let round = 0; round < 4; round++) {
      const stored = await host.evaluate<Record<string, unknown>>('editor', `return JSON.parse(localStorage.getItem('nibbo.cloud.session'));`);
      const expiring = JSON.stringify({ ...stored, expires: (await pageNow()) + 10_000 });
      await host.evaluate('editor', `localStorage.setItem('nibbo.cloud.session', ${JSON.stringify(expiring)}); return true;`);
      await waitFor('session in the pet window', async () =>
        (await host.evaluate<string | null>('main', `return localStorage.getItem('nibbo.cloud.session')`)) === expiring ? true : undefined,
      );
      const refresh = (label: string) => host.evaluate<string>(label, `${ACCOUNT} return (await account.fresh()).access;`);
      const [a, b] = await Promise.all([refresh('main'), refresh('editor')]);
      expect([round, a === b, auth.refreshUses.get(String(stored.refresh))]).toEqual([round, true, 1]);
    }
  });
});
