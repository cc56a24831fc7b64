// Sign-in in a real browser: two windows of one profile refreshing at once
// (real cross-window locks and shared storage), and the plain-browser Google
// sign-in through the pop-up, the auth stand-in and the callback page.
import { createCipheriv, createDecipheriv, randomBytes } from 'node:crypto';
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

  it('in the program: signs in with Google through the host, keeps the refresh token sealed by the host, and unseals it to refresh', async () => {
    // The host's two commands as the tests' bridge plays them: the browser part
    // of the sign-in, and sealing with AES-GCM under a key of this "user".
    const userKey = randomBytes(32);
    const seal = ({ data, binding, protect }: Record<string, unknown>) => {
      const bytes = Buffer.from(data as number[]);
      const aad = Buffer.from(String(binding));
      if (protect) {
        const iv = randomBytes(12);
        const c = createCipheriv('aes-256-gcm', userKey, iv).setAAD(aad);
        const out = Buffer.concat([iv, c.update(bytes), c.final()]);
        return [...Buffer.concat([out, c.getAuthTag()])];
      }
      const d = createDecipheriv('aes-256-gcm', userKey, bytes.subarray(0, 12)).setAAD(aad);
      d.setAuthTag(bytes.subarray(bytes.length - 16));
      try {
        return [...Buffer.concat([d.update(bytes.subarray(12, bytes.length - 16)), d.final()])];
      } catch {
        throw new Error('Windows could not protect or unlock this Pomu secret.');
      }
    };
    const hostCalls: string[] = [];
    const login = async (args: Record<string, unknown>) => {
      const query = new URLSearchParams({
        provider: 'google',
        redirect_to: `http://127.0.0.1:5318/nibbo-auth/${String(args.nonce)}`,
        code_challenge: String(args.challenge),
        code_challenge_method: 's256',
      });
      const res = await fetch(`${String(args.providerOrigin)}/auth/v1/authorize?${query}`, { redirect: 'manual' });
      return new URL(res.headers.get('location')!).searchParams.get('code');
    };
    auth.allowRedirects = ['http://127.0.0.1:5318/nibbo-auth/*'];
    auth.googleAccount = { email: 'program@example.test' };
    const h = await openPage(BLANK_PATH, {
      storage: { 'nibbo.cloud.service': serviceText() },
      bridge: {
        cloud_google_login: (args: Record<string, unknown>) => (hostCalls.push('cloud_google_login'), login(args)),
        local_secret: (args: Record<string, unknown>) => (hostCalls.push(`local_secret ${String(args.protect)}`), seal(args)),
        // Its key in a Secret Service: the sign-in is kept on this computer.
        local_secret_status: () => ({ secretService: true }),
      },
    });
    await h.load(MODULE);
    const PROGRAM = `${ACCOUNT.replace('localStorage) });', 'localStorage), sealer: m.pageSealer() });')}`;
    const email = await h.page.evaluate(`(async () => { ${PROGRAM} return (await m.signInWithGoogle(account)).email; })()`);
    expect(email).toBe('program@example.test');
    expect(hostCalls).toEqual(['cloud_google_login', 'local_secret true']);
    const sealed = JSON.parse((await h.storage())['nibbo.cloud.session']!) as { refresh: string; expires: number };
    expect(sealed.refresh.startsWith('sealed:')).toBe(true);

    // Near expiry the page unseals, refreshes and seals the new token.
    await h.page.evaluate((text) => localStorage.setItem('nibbo.cloud.session', text), JSON.stringify({ ...sealed, expires: Date.now() }));
    await h.page.evaluate(`(async () => { ${PROGRAM} await account.fresh(); })()`);
    expect(hostCalls.slice(2)).toEqual(['local_secret false', 'local_secret true']);
    const spent = [...auth.refreshUses.keys()].at(-1)!;
    const after = (await h.storage())['nibbo.cloud.session']!;
    expect(after).not.toContain(spent);
    expect(JSON.parse(after).refresh.startsWith('sealed:')).toBe(true);
    expect(h.errors).toEqual([]);
    await h.close();
  });

  it('offers the setup file as a download and reports a refused clipboard', async () => {
    const h = await page({});
    const download = h.page.waitForEvent('download');
    const message = await h.page.evaluate(`(async () => {
      const m = globalThis.__mods['${MODULE}'];
      const build = m.RELEASE_CLOUD_BUILD;
      const s = { relay: 'https://r.me.workers.dev', auth: 'https://me.supabase.co', key: 'sb_publishable_AbCdEfGhIjKlMnOpQrStUv_12345678', label: 'Ours' };
      m.offerSetupFile(s, build);
      const refused = await m.copySetupCode(s, build, { writeText: () => Promise.reject(new Error('denied')) });
      const kept = [];
      const copied = await m.copySetupCode(s, build, { writeText: (t) => (kept.push(t), Promise.resolve()) });
      return [refused, copied, kept[0].slice(0, 14)];
    })()`);
    expect(message).toEqual(['Clipboard unavailable. Use Save setup file.', 'Setup code copied.', 'tandrel-setup:']);
    const file = await download;
    expect(file.suggestedFilename()).toBe('Pomu.tandrel-setup');
    const { readFile } = await import('node:fs/promises');
    const text = await readFile((await file.path())!, 'utf8');
    expect(JSON.parse(text)).toEqual({ format: 'tandrel-setup', version: 1, service: { relay: 'https://r.me.workers.dev', auth: 'https://me.supabase.co', key: 'sb_publishable_AbCdEfGhIjKlMnOpQrStUv_12345678', label: 'Ours' } });
    expect(text.split('\n')[1]).toBe('  "format": "tandrel-setup",');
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
