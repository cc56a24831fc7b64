// Local secrets and the browser sign-in relay in the real test build: sealed
// from the pages through the bridge, kept under the profile's key, and the
// loopback sign-in answered by a stand-in browser.
import { chmodSync, existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { type Host, installFakeBrowser, newProfile } from './host';
import { useTestDesktop } from './testDesktop';

const testDesktop = useTestDesktop();

async function start(home = newProfile()): Promise<Host> {
  const h = await testDesktop.start(home);
  await waitFor('pet page', () => h.evaluate<boolean>('main', `return document.readyState === 'complete'`));
  return h;
}

const bytes = [...new TextEncoder().encode('{"root":"s3cret"}')];

describe('local_secret', () => {
  it('seals and opens again after a restart, only with the same binding and profile', async () => {
    const home = newProfile();
    let h = await start(home);
    const sealed = await h.invoke('main', 'local_secret', { data: bytes, binding: 'Tandrel:profile-1', protect: true });
    expect(sealed.ok).toBe(true);
    const box = sealed.value as number[];
    expect(box.length).toBe(bytes.length + 29);
    expect(Buffer.from(box).includes(Buffer.from('s3cret'))).toBe(false);

    // No keyring on this desktop: the key sits in the profile, readable by its owner alone.
    const keyFile = join(home, 'data/nibbo/secret.key');
    expect(statSync(keyFile).mode & 0o777).toBe(0o600);
    expect(statSync(keyFile).size).toBe(32);

    await h.quit(0);
    h = await start(home);
    await h.openEditor(null);
    await waitFor('editor', () => h.evaluate<boolean>('editor', `return document.readyState === 'complete'`));
    const opened = await h.invoke('editor', 'local_secret', { data: box, binding: 'Tandrel:profile-1', protect: false });
    expect(opened).toEqual({ ok: true, value: bytes });
    const wrongBinding = await h.invoke('main', 'local_secret', { data: box, binding: 'Tandrel:profile-2', protect: false });
    expect(wrongBinding.error).toBe('Windows could not protect or unlock this Pomu secret.');

    const other = await start();
    const elsewhere = await other.invoke('main', 'local_secret', { data: box, binding: 'Tandrel:profile-1', protect: false });
    expect(elsewhere.error).toBe('Windows could not protect or unlock this Pomu secret.');
  });

  it('seals for the running program only when asked, opened by either window until the program ends', async () => {
    const home = newProfile();
    let h = await start(home);
    await h.openEditor(null);
    await waitFor('editor', () => h.evaluate<boolean>('editor', `return document.readyState === 'complete'`));
    const sealed = await h.invoke('main', 'local_secret', { data: bytes, binding: 'Tandrel:run', protect: true, keep: 'run' });
    expect(sealed.ok).toBe(true);
    const box = sealed.value as number[];
    expect(await h.invoke('editor', 'local_secret', { data: box, binding: 'Tandrel:run', protect: false })).toEqual({ ok: true, value: bytes });
    for (const keep of ['Run', '', 1]) {
      const reply = await h.invoke('main', 'local_secret', { data: bytes, binding: 'Tandrel:run', protect: true, keep });
      expect(reply.error, String(keep)).toMatch(keep === 1 ? /"keep"/ : /^Invalid local secret\.$/);
    }
    await h.quit(0);
    h = await start(home);
    const after = await h.invoke('main', 'local_secret', { data: box, binding: 'Tandrel:run', protect: false });
    expect(after.error).toBe('Windows could not protect or unlock this Pomu secret.');
  });

  it('refuses a key file others can read rather than using it', async () => {
    const home = newProfile();
    const h = await start(home);
    expect((await h.invoke('main', 'local_secret', { data: [1], binding: 'Tandrel:x', protect: true })).ok).toBe(true);
    await h.quit(0);
    chmodSync(join(home, 'data/nibbo/secret.key'), 0o644);
    const again = await start(home);
    const reply = await again.invoke('main', 'local_secret', { data: [1], binding: 'Tandrel:x', protect: true });
    expect(reply.error).toBe('Windows could not protect or unlock this Pomu secret.');
  });
});

describe('cloud_google_login', () => {
  const challenge = 'c'.repeat(43);
  const nonce = 'N0nce_-'.repeat(6) + 'x';

  it('opens the authorize address and answers the code the browser brings back', async () => {
    const home = newProfile();
    const log = installFakeBrowser(home);
    const h = await start(home);
    await h.openEditor(null);
    await waitFor('editor', () => h.evaluate<boolean>('editor', `return document.readyState === 'complete'`));
    const login = h.invoke('editor', 'cloud_google_login', { challenge, nonce, providerOrigin: 'http://127.0.0.1:54321' });

    const url = new URL(await waitFor('browser opened', () => readFileSync(log, 'utf8').split('\n')[0] || undefined));
    expect(url.origin + url.pathname).toBe('http://127.0.0.1:54321/auth/v1/authorize');
    expect([...url.searchParams.keys()]).toEqual(['provider', 'redirect_to', 'code_challenge', 'code_challenge_method']);
    const back = url.searchParams.get('redirect_to')!;
    expect(back).toBe(`http://127.0.0.1:5318/nibbo-auth/${nonce}`);

    // A second sign-in meanwhile is refused and leaves the first alone.
    const second = await h.invoke('editor', 'cloud_google_login', { challenge, nonce, providerOrigin: 'http://127.0.0.1:54321' });
    expect(second.error).toBe('Finish the sign-in already open in your browser.');
    // Unrelated requests are dropped unanswered; the wait goes on.
    await expect(fetch('http://127.0.0.1:5318/favicon.ico', { signal: AbortSignal.timeout(3000) })).rejects.toThrow();

    const page = await fetch(`${back}?code=abc-123`);
    const html = await page.text();
    expect(page.headers.get('content-security-policy')).toContain(`script-src 'nonce-${nonce}'`);
    expect(html).toContain('Google step complete');
    expect(await login).toEqual({ ok: true, value: 'abc-123' });
  });

  it('ends a waiting sign-in cleanly when the program quits', async () => {
    const home = newProfile();
    const log = installFakeBrowser(home);
    const h = await start(home);
    await h.openEditor(null);
    await waitFor('editor', () => h.evaluate<boolean>('editor', `return document.readyState === 'complete'`));
    void h.invoke('editor', 'cloud_google_login', { challenge, nonce, providerOrigin: 'http://127.0.0.1:54321' }).catch(() => {});
    await waitFor('browser opened', () => existsSync(log) && readFileSync(log, 'utf8').length > 0);
    const t0 = performance.now();
    expect(await h.quit(0)).toBe(0);
    expect(performance.now() - t0).toBeLessThan(3000);
  });
});

