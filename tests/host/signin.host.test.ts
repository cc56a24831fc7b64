// Signing in inside the real test program, against the auth stand-in: Google
// through the owner's browser (a stand-in that follows the authorize redirect
// back to the loopback listener), an e-mail code, an authenticator, and the
// session still there after a restart with its refresh token sealed.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startAuthStandIn, totp, type AuthStandIn } from '../../tools/auth-standin';
import { cloudCodeBundle } from './cloudCode';
import { waitFor } from './desktop';
import { useTestDesktop } from './testDesktop';

let auth: AuthStandIn;
let inject: string;

beforeAll(async () => {
  auth = await startAuthStandIn({ allowRedirects: ['http://127.0.0.1:5318/nibbo-auth/*'] });
});
afterAll(async () => {
  await auth?.close();
});
const testDesktop = useTestDesktop({
  fakeBrowser: true,
  host: {
    mapped: false,
    end: 'kill',
    async ready(h) {
      await h.openEditor(null);
      await waitFor('editor page', () =>
        h.evaluate<boolean>('editor', `return location.pathname === '/editor.html' && document.readyState === 'complete'`),
      );
    },
  },
});
const { host } = testDesktop;

beforeAll(async () => {
  inject = await cloudCodeBundle();
  const service = JSON.stringify({ relay: 'http://127.0.0.1:9', auth: auth.origin, key: auth.key, label: 'Local' });
  await host.evaluate('editor', `localStorage.setItem('nibbo.cloud.service', ${JSON.stringify(service)}); return true;`);
});

// The cloud code with the program's own sealer: the host's local_secret.
const account = () => `if (!globalThis.__pomuCloud) { ${inject}; globalThis.__pomuCloud = __pomuCloud; }
  const m = globalThis.__pomuCloud;
  const account = new m.CloudAccount({ service: m.loadEffectiveService(m.pageCloudBuild(), localStorage), sealer: m.pageSealer() });`;

const storedSession = () =>
  host.evaluate<Record<string, unknown>>('editor', `return JSON.parse(localStorage.getItem('nibbo.cloud.session'));`);

/** Every file under `dir` that holds `needle` (the web view's storage included). */
function filesHolding(dir: string, needle: string): string[] {
  const out: string[] = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    const st = statSync(path);
    if (st.isDirectory()) out.push(...filesHolding(path, needle));
    else if (st.isFile() && st.size < 50_000_000 && readFileSync(path).includes(needle)) out.push(path);
  }
  return out;
}

describe('signing in in the desktop program', () => {
  it('signs in with Google through the browser and the loopback return', async () => {
    await host.evaluate('editor', `${account()} globalThis.__google = m.signInWithGoogle(account).then((s) => s.email, (e) => 'failed: ' + e.message); return true;`);
    const authorize = await waitFor('the browser opened', () => readFileSync(testDesktop.browserLog, 'utf8').split('\n')[0] || undefined);
    expect(authorize.startsWith(`${auth.origin}/auth/v1/authorize?`)).toBe(true);
    // The stand-in browser: the auth service sends it back to the program's loopback listener.
    const consent = await fetch(authorize, { redirect: 'manual' });
    const back = consent.headers.get('location')!;
    expect(back).toMatch(/^http:\/\/127\.0\.0\.1:5318\/nibbo-auth\/[A-Za-z0-9_-]{43}\?code=/);
    const page = await (await fetch(back)).text();
    expect(page).toContain('Google step complete');
    expect(await host.evaluate('editor', 'return await globalThis.__google')).toBe('owner@example.test');
    expect(String((await storedSession()).refresh)).toMatch(/^sealed:/);
  });

  it('signs in by e-mail code and verifies an authenticator', async () => {
    const email = 'code@example.test';
    await host.evaluate('editor', `${account()} await account.requestEmailCode(${JSON.stringify(email)}); return true;`);
    const signedIn = await host.evaluate<{ email: string }>(
      'editor',
      `${account()} return await account.signInWithEmailCode(${JSON.stringify(email)}, ${JSON.stringify(auth.latestCode(email))});`,
    );
    expect(signedIn.email).toBe(email);
    const enrolment = await host.evaluate<{ id: string; secret: string }>('editor', `${account()} return await m.enrolAuthenticator(account);`);
    expect(enrolment.secret).toBeTruthy();
    const verified = await host.evaluate<{ mfa?: number }>(
      'editor',
      `${account()} return await m.verifyAuthenticator(account, ${JSON.stringify(enrolment.id)}, ${JSON.stringify(totp(enrolment.secret, Date.now()))});`,
    );
    expect(verified.mfa).toBeGreaterThan(0);
    expect(await host.evaluate('editor', `${account()} return await m.verifiedAuthenticator(account);`)).toBe(enrolment.id);
  });

  it('is still signed in after a restart, and no refresh token is on disk in the clear', async () => {
    const before = await storedSession();
    await testDesktop.restart();
    // Due for a refresh: the sealed token is opened by the new run's host and spent once.
    // Due on the page's own clock, which need not be the test's.
    const expiring = JSON.stringify({ ...before, expires: (await host.evaluate<number>('editor', 'return Date.now();')) + 10_000 });
    await host.evaluate('editor', `localStorage.setItem('nibbo.cloud.session', ${JSON.stringify(expiring)}); return true;`);
    const access = await host.evaluate<string>('editor', `${account()} return (await account.fresh()).access;`);
    expect(access).not.toBe(before.access);
    const after = await storedSession();
    expect(String(after.refresh)).toMatch(/^sealed:/);
    expect(after.email).toBe('code@example.test');

    await testDesktop.restart();
    for (const token of auth.refreshUses.keys()) expect(filesHolding(testDesktop.home, token), token).toEqual([]);
  });
});
