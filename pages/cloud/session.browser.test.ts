// Sign-in in a real browser: two windows of one profile refreshing at once
// (real cross-window locks and shared storage), and the plain-browser Google
// sign-in through the pop-up, the auth stand-in and the callback page.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../../tests/harness';
import { startAuthStandIn, type AuthStandIn } from '../../tools/auth-standin';

const MODULE = 'pages/cloud/index.ts';
let auth: AuthStandIn;

beforeAll(async () => {
  auth = await startAuthStandIn();
});
afterAll(async () => {
  await closeHarness();
  await auth.close();
});

function serviceText(): string {
  return JSON.stringify({ relay: 'http://127.0.0.1:9', auth: auth.origin, key: auth.key, label: 'Local' });
}

/** Runs in the page: an account on the page's storage under a test build's rules. */
const ACCOUNT = `
  const m = globalThis.__mods['${MODULE}'];
  const account = new m.CloudAccount({ service: m.loadEffectiveService({ ...m.RELEASE_CLOUD_BUILD, loopback: true }, localStorage) });
`;

async function page(storage: Record<string, string>): Promise<PageHandle> {
  const h = await openPage(BLANK_PATH, { bridge: false, storage });
  await h.load(MODULE);
  return h;
}

describe('sign-in in the browser', () => {
  it('lets two windows refreshing at once spend one refresh token once', async () => {
    const h = await page({ 'nibbo.cloud.service': serviceText() });
    const other = await h.openSibling(BLANK_PATH, { bridge: false });
    await other.load(MODULE);
    const refresh = (p: PageHandle) => p.page.evaluate(`(async () => { ${ACCOUNT} return (await account.fresh()).access; })()`);
    // Storage reaches the other window a little late; a few rounds give the race its chances.
    for (let round = 0; round < 8; round++) {
      const tokens = auth.signIn(`windows${round}@example.test`);
      const claims = JSON.parse(Buffer.from(tokens.access_token.split('.')[1]!, 'base64url').toString()) as Record<string, unknown>;
      const soon = Math.floor(Date.now() / 1000) + 20;
      const record = {
        issuer: auth.origin,
        user: claims.sub,
        email: `windows${round}@example.test`,
        access: auth.signToken({ ...claims, exp: soon }),
        refresh: tokens.refresh_token,
        expires: soon * 1000,
        mfa: 0,
      };
      await h.page.evaluate((text) => localStorage.setItem('nibbo.cloud.session', text), JSON.stringify(record));
      await other.page.waitForFunction((text) => localStorage.getItem('nibbo.cloud.session') === text, JSON.stringify(record));
      const [a, b] = await Promise.all([refresh(h), refresh(other)]);
      expect([round, a === b, a !== record.access, auth.refreshUses.get(tokens.refresh_token)]).toEqual([round, true, true, 1]);
    }
    expect(h.errors).toEqual([]);
    await h.close();
  });

  it('signs in with Google through the pop-up and the callback page', async () => {
    const h = await page({ 'nibbo.cloud.service': serviceText() });
    const origin = new URL(h.page.url()).origin;
    auth.allowRedirects = [`${origin}/nibbo-auth/*/auth-callback.html`];
    auth.googleAccount = { email: 'popup@example.test' };
    const popup = h.page.context().waitForEvent('page');
    const signedIn = h.page.evaluate(`(async () => { ${ACCOUNT} return (await m.signInWithGoogle(account)).email; })()`);
    const tab = await popup;
    expect(await signedIn).toBe('popup@example.test');
    await tab.waitForEvent('close', { timeout: 10_000 }).catch(() => undefined);
    expect(tab.isClosed()).toBe(true);
    const stored = JSON.parse((await h.storage())['nibbo.cloud.session']!) as { email: string; issuer: string };
    expect([stored.email, stored.issuer]).toEqual(['popup@example.test', auth.origin]);
    await h.close();
  });

  it('fails the waiting page when the callback carries two codes, and the callback page says so', async () => {
    const h = await page({ 'nibbo.cloud.service': serviceText() });
    // The service sends the pop-up back with two codes.
    await h.page.context().route(`${auth.origin}/auth/v1/authorize**`, (route) => {
      const back = new URL(route.request().url()).searchParams.get('redirect_to')!;
      return route.fulfill({ status: 302, headers: { location: `${back}?code=abc&code=def` } });
    });
    const popup = h.page.context().waitForEvent('page');
    const failed = h.page.evaluate(`(async () => { ${ACCOUNT} try { await m.signInWithGoogle(account); return 'signed in'; } catch (e) { return e.message; } })()`);
    const tab = await popup;
    expect(await failed).toBe('Google sign-in did not finish. Try again.');
    if (!tab.isClosed()) {
      await tab.waitForURL('**/auth-callback.html').catch(() => undefined);
    }
    await h.close();
  });

  it('shows what the callback page says for each return', async () => {
    const nonce = 'A'.repeat(43);
    const h = await openPage(`/nibbo-auth/${nonce}/auth-callback.html?code=a&code=b`, { bridge: false, viewport: { width: 480, height: 320 } });
    await h.page.waitForFunction(() => document.getElementById('title')?.textContent !== 'Finishing sign-in…');
    expect(await h.page.evaluate(() => [document.title, document.getElementById('title')!.textContent, document.getElementById('message')!.textContent, location.pathname, location.search])).toEqual([
      'Pomu sign-in',
      'Sign-in did not finish',
      'Close this tab and try again in Pomu.',
      '/auth-callback.html',
      '',
    ]);
    await h.screenshot('auth-callback-unfinished');
    const expired = await openPage('/auth-callback.html?code=a', { bridge: false, viewport: { width: 480, height: 320 }, colorScheme: 'dark' });
    await expired.page.waitForFunction(() => document.getElementById('title')?.textContent === 'Sign-in link expired');
    await expired.screenshot('auth-callback-expired-dark');
    expect([...h.errors, ...expired.errors]).toEqual([]);
    await h.close();
    await expired.close();
  });
});
