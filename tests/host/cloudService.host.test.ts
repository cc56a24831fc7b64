// The test program's pages carry the cloud rules of a test build: loopback
// services count, and the pages' policy lets them reach one (the auth
// stand-in) from the program's own origin.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startAuthStandIn, type AuthStandIn } from '../../tools/auth-standin';
import { type Desktop, startDesktop, waitFor } from './desktop';
import { type Host, startHost } from './host';

let desktop: Desktop;
let auth: AuthStandIn;
let host: Host;

beforeAll(async () => {
  desktop = await startDesktop();
  auth = await startAuthStandIn();
  host = await startHost(desktop);
});
afterAll(async () => {
  await host?.kill();
  await auth?.close();
  await desktop?.stop();
});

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
});
