// Signing in inside the real test program, against the auth stand-in: Google
// through the owner's browser (a stand-in that follows the authorize redirect
// back to the loopback listener), an e-mail code, an authenticator, and where
// the sealed refresh token is kept: for the running program only without a
// Secret Service unless the owner keeps it, across restarts with one.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startAuthStandIn, totp, type AuthStandIn } from '../../tools/auth-standin';
import { cloudCodeBundle } from './cloudCode';
import { waitFor } from './desktop';
import type { Host } from './host';
import { type Keyring, startKeyring } from './keyring';
import { type TestDesktop, useTestDesktop } from './testDesktop';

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

const serviceScript = () => {
  const service = JSON.stringify({ relay: 'http://127.0.0.1:9', auth: auth.origin, key: auth.key, label: 'Local' });
  return `localStorage.setItem('nibbo.cloud.service', ${JSON.stringify(service)}); return true;`;
};

beforeAll(async () => {
  inject = await cloudCodeBundle();
  await host.evaluate('editor', serviceScript());
});

// The cloud code with the program's own sealer: the host's local_secret.
const account = (keepHere = false) => `if (!globalThis.__pomuCloud) { ${inject}; globalThis.__pomuCloud = __pomuCloud; }
  const m = globalThis.__pomuCloud;
  const account = new m.CloudAccount({ service: m.loadEffectiveService(m.pageCloudBuild(), localStorage), sealer: m.pageSealer() });
  account.keepSignInHere = ${keepHere};`;

const storedSession = (h = host) =>
  h.evaluate<Record<string, unknown>>('editor', `return JSON.parse(localStorage.getItem('nibbo.cloud.session'));`);

/** Signs in by e-mail code in the editor of `h`; the stored refresh text. */
async function signInByCode(h: Host, email: string, keepHere = false): Promise<string> {
  await h.evaluate('editor', `${account(keepHere)} await account.requestEmailCode(${JSON.stringify(email)}); return true;`);
  await h.evaluate('editor', `${account(keepHere)} return await account.signInWithEmailCode(${JSON.stringify(email)}, ${JSON.stringify(auth.latestCode(email))});`);
  return String((await storedSession(h)).refresh);
}

/** Makes the stored session due for a refresh and asks for a fresh one: its access token, or the failure's code. */
async function refreshed(h: Host): Promise<string> {
  const due = `const s = JSON.parse(localStorage.getItem('nibbo.cloud.session')); s.expires = Date.now() + 10000;
    localStorage.setItem('nibbo.cloud.session', JSON.stringify(s));`;
  return h.evaluate<string>('editor', `${account()} ${due} try { return (await account.fresh()).access; } catch (e) { return 'failed: ' + (e.code ?? e.message); }`);
}

/** The editor reloaded on its Connect page, once the account section is drawn. */
async function connectPage(h: Host): Promise<void> {
  // The page reads the service once when it loads: the one the test stored counts after a reload.
  await h.evaluate('editor', 'window.__beforeReload = true; location.reload(); return true;').catch(() => undefined);
  const tab = `[...document.querySelectorAll('button.tab')].find((b) => b.textContent.includes('Connect'))`;
  await waitFor('the editor again', () => h.evaluate<boolean>('editor', `return !window.__beforeReload && document.readyState === 'complete' && !!${tab}`));
  await h.evaluate('editor', `${tab}.click(); return true;`);
  await waitFor('the account section', () => h.evaluate<boolean>('editor', `return !!document.querySelector('#account .group')`));
}

/** The browser's part of a Google sign-in: follows the authorize address back to the program. */
async function browserSignIn(log: string, line: number): Promise<void> {
  const authorize = await waitFor('the browser opened', () => existsSync(log) && (readFileSync(log, 'utf8').split('\n')[line] || undefined));
  const consent = await fetch(authorize, { redirect: 'manual' });
  const page = await (await fetch(consent.headers.get('location')!)).text();
  expect(page).toContain('Google step complete');
}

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
    // No Secret Service on this desktop: kept for the running program only.
    expect(String((await storedSession()).refresh)).toMatch(/^sealed-run:/);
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

  it('keeps a sign-in for the running program only, unless the owner keeps it on this computer', async () => {
    expect(await host.invoke('editor', 'local_secret_status')).toEqual({ ok: true, value: { secretService: false } });
    // The same run opens its own seal: the token is spent once and sealed the same way again.
    const before = await storedSession();
    expect(String(before.refresh)).toMatch(/^sealed-run:/);
    expect(await refreshed(host)).not.toMatch(/^failed/);
    expect(String((await storedSession()).refresh)).toMatch(/^sealed-run:/);

    // After a restart the run's key is gone: sign in again, and the record goes.
    await testDesktop.restart();
    expect(await refreshed(host)).toBe('failed: sign_in_required');
    expect(await storedSession()).toBeNull();

    // Kept on this computer by the owner's choice, it lasts across restarts.
    expect(await signInByCode(host, 'kept@example.test', true)).toMatch(/^sealed:/);
    await testDesktop.restart();
    expect(await refreshed(host)).not.toMatch(/^failed/);
    const after = await storedSession();
    expect(String(after.refresh)).toMatch(/^sealed:/);
    expect(after.email).toBe('kept@example.test');

    await testDesktop.restart();
    for (const token of auth.refreshUses.keys()) expect(filesHolding(testDesktop.home, token), token).toEqual([]);
  });

  it('says so on the Connect page and offers to keep the sign-in on this computer', async () => {
    await host.evaluate('editor', `localStorage.removeItem('nibbo.cloud.session'); return true;`);
    await connectPage(host);
    const shown = await host.evaluate<{ notice: string; choice: string; on: boolean }>(
      'editor',
      `const sw = document.querySelector('#account input[role="switch"]');
       return { notice: document.getElementById('sign-in-notice')?.textContent ?? '', choice: sw?.getAttribute('aria-label') ?? '', on: sw?.checked ?? true };`,
    );
    expect(shown).toEqual({
      notice: 'This computer has no keyring (Secret Service) to lock away your sign-in. Pomu keeps it only while it runs, so you sign in again after Pomu restarts.',
      choice: 'Keep me signed in on this computer',
      on: false,
    });
    // Saved once the desktop shows the notice: the window's drawing lags the page.
    const { xid } = (await host.window('editor'))!;
    const box = await host.evaluate<{ left: number; top: number }>('editor', `const r = document.getElementById('sign-in-notice').getBoundingClientRect(); return { left: r.left, top: r.top };`);
    const frame = testDesktop.desktop.geometry(xid!);
    const at = { x: Math.round(frame.x + box.left + 3), y: Math.round(frame.y + box.top + 3) };
    await waitFor('the notice on screen', () => {
      const shot = testDesktop.shot('signin-no-secret-service');
      return execFileSync('convert', [shot, '-format', `%[hex:p{${at.x},${at.y}}]`, 'info:'], { encoding: 'utf8' }).trim().startsWith('F3EFFF');
    });

    // The owner keeps it here and signs in with Google from the page.
    const log = testDesktop.browserLog;
    const lines = existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean).length : 0;
    await host.evaluate('editor', `document.querySelector('#account input[role="switch"]').click(); document.getElementById('sign-in-google').click(); return true;`);
    await browserSignIn(testDesktop.browserLog, lines);
    await waitFor('signed in on the page', () => host.evaluate<boolean>('editor', `return (document.querySelector('#account h3')?.textContent ?? '') === 'Signed in as'`));
    expect(String((await storedSession()).refresh)).toMatch(/^sealed:/);
    expect(await host.evaluate('editor', `return document.querySelector('#account')?.textContent.includes('lasts until Pomu quits')`)).toBe(false);
  });
});

describe('with a Secret Service', () => {
  let keyring: Keyring | undefined;
  beforeAll(async () => {
    keyring = await startKeyring();
  });
  afterAll(() => keyring?.stop());
  const withKeyring: TestDesktop = useTestDesktop({
    host: {
      mapped: false,
      end: 'kill',
      env: () => keyring!.env,
      async ready(h) {
        await h.openEditor(null);
        await waitFor('editor page', () => h.evaluate<boolean>('editor', `return location.pathname === '/editor.html' && document.readyState === 'complete'`));
      },
    },
  });

  it('keeps every sign-in on this computer and shows no notice', async () => {
    const h = withKeyring.host;
    await h.evaluate('editor', serviceScript());
    expect(await h.invoke('editor', 'local_secret_status')).toEqual({ ok: true, value: { secretService: true } });
    await connectPage(h);
    expect(await h.evaluate('editor', `return [!!document.getElementById('sign-in-notice'), !!document.querySelector('#account input[role="switch"]'), !!document.getElementById('sign-in-google')]`)).toEqual([false, false, true]);
    // The master key is in the keyring, not in the profile.
    expect(existsSync(join(withKeyring.home, 'data/nibbo/secret.key'))).toBe(false);

    expect(await signInByCode(h, 'keyring@example.test')).toMatch(/^sealed:/);
    const again = await withKeyring.restart();
    expect(await refreshed(again)).not.toMatch(/^failed/);
    expect(String((await storedSession(again)).refresh)).toMatch(/^sealed:/);
  });
});
