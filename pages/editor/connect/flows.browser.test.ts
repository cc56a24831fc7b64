// The Connect page's flows in a browser against the relay in workerd and
// the auth stand-in: a new owner takes the partner's setup and signs in by
// e-mail code; an owner protects the pair and exports a backup that a
// signed-out computer restores from the file; a new computer of the account
// unlocks the cloud backup with the pair recovery code and restores the pet.
import { readFile } from 'node:fs/promises';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { BLANK_PATH, openPage, type PageHandle } from '../../../tests/harness';
import { totp } from '../../../tools/auth-standin';
import { RELEASE_CLOUD_BUILD, setupCode, type ServiceSettings } from '../../cloud';
import { useBrowserCloud } from '../../cloud/testing/browserCloud';
import { pairPages } from '../../cloud/testing/browserComputers';

const cloud = useBrowserCloud();
const ARCHIVE = 'pages/cloud/testing/archivePage.ts';
const VIEW = { width: 760, height: 540 };
const TEST_BUILD = { ...RELEASE_CLOUD_BUILD, loopback: true };

const status = (p: Page) => p.locator('#connect-status');
const dataStep = (p: Page) => p.locator('#connect-pair').getAttribute('data-step');
const progress = (p: Page) => p.locator('#connect-steps li[aria-current="step"] span:last-child').textContent();
const waitStatus = (p: Page, text: string) => expect.poll(() => status(p).textContent(), { timeout: 15_000 }).toBe(text);
const stored = (p: Page) => p.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));

/** A browser profile of its own with the page's devices and archive (no editor yet); signed in as `email` unless null. */
async function computer(email: string | null, aal2 = false): Promise<PageHandle> {
  const h = await openPage(BLANK_PATH, { bridge: false });
  await h.load(ARCHIVE);
  const service = await cloud.service(h.origin);
  if (email) {
    const tokens = JSON.stringify(cloud.auth().signIn(email, { aal2 }));
    await h.page.evaluate(([m, s, t, e]) => (globalThis as unknown as Mods).__mods[m]!.signIn(s, JSON.parse(t), e), [ARCHIVE, service, tokens, email] as const);
  } else {
    await h.page.evaluate((s) => localStorage.setItem('nibbo.cloud.service', s), service);
  }
  return h;
}
type Mods = { __mods: Record<string, typeof import('../../cloud/testing/archivePage')> };

/** Runs `body` over the page's `devices` and `archive` and `arg`. */
function inPage<T>(h: PageHandle, body: string, arg: unknown = null): Promise<T> {
  return h.page.evaluate(
    `(async (arg) => { const m = globalThis.__mods['${ARCHIVE}']; const devices = m.devices(); const archive = m.archive(); ${body} })(${JSON.stringify(arg)})`,
  ) as Promise<T>;
}

async function editor(h: PageHandle): Promise<PageHandle> {
  const e = await h.openSibling('/editor.html', { bridge: false, viewport: VIEW });
  // Without a service the editor opens on Personalize.
  await e.page.locator('#tabs .tab[aria-current="page"]').waitFor();
  if ((await e.page.locator('#connect-pair').count()) === 0) await e.page.locator('#tabs .tab', { hasText: 'Connect' }).click();
  await e.page.locator('#connect-pair[data-step]').waitFor();
  return e;
}

/** Two paired accounts; the first has kept its pet in the archive and sent it up once. */
async function pair(aal2 = false): Promise<{ a: PageHandle; b: PageHandle; aEmail: string }> {
  const aEmail = `a.${Date.now()}.${Math.random().toString(36).slice(2, 6)}@example.test`;
  const bEmail = `b.${Date.now()}.${Math.random().toString(36).slice(2, 6)}@example.test`;
  const a = await computer(aEmail, aal2);
  const b = await computer(bEmail);
  await a.page.evaluate(() => localStorage.setItem('nibbo.cfg', JSON.stringify({ name: 'Mochi' })));
  await pairPages(inPage, a, b, bEmail);
  await inPage(a, "archive.queue({ k: 'nudge', n: 'hug' }); archive.queue({ k: 'note', t: 'only for you', tone: 'tender' }); await m.runAll();");
  return { a, b, aEmail };
}

/**
 * Tabs through the page from the mode switch and names the visible controls
 * of the Connect page the focus never reached.
 */
async function unreachable(p: Page): Promise<string[]> {
  const total = await p.evaluate(() => {
    const controls = [...document.querySelectorAll<HTMLElement>('#connect-mode, #account :is(button, input, summary), #connect-pair :is(button, input, textarea, select, summary, a[href])')].filter(
      (c) => c.checkVisibility() && !(c as HTMLButtonElement).disabled,
    );
    controls.forEach((c, i) => (c.dataset['kb'] = String(i)));
    return controls.length;
  });
  const seen = new Set<string>();
  await p.locator('#connect-mode').focus();
  for (let i = 0; i < total * 2 + 10 && seen.size < total; i++) {
    const k = await p.evaluate(() => document.activeElement?.getAttribute('data-kb') ?? null);
    if (k !== null) seen.add(k);
    await p.keyboard.press('Tab');
  }
  return p.evaluate(
    (reached) => [...document.querySelectorAll<HTMLElement>('[data-kb]')].filter((c) => !reached.includes(c.dataset['kb']!)).map((c) => c.textContent || c.id),
    [...seen],
  );
}

/** Screenshots of the whole panel, a window's height at a time from the top, as NAME-1, NAME-2… */
async function panelShots(e: PageHandle, name: string): Promise<void> {
  const p = e.page;
  const { height, view } = await p.evaluate(() => {
    const panel = document.getElementById('panel')!;
    return { height: panel.scrollHeight, view: panel.clientHeight };
  });
  for (let top = 0, n = 1; top < height; top += view - 40, n++) {
    await p.evaluate((t) => (document.getElementById('panel')!.scrollTop = t), top);
    await e.screenshot(`${name}-${n}`);
    if (top + view >= height) break;
  }
}

/** Enters the current code of the authenticator whose setup key is `secret` in the open panel. */
async function verify(p: Page, secret: string): Promise<void> {
  await p.getByLabel('Authenticator code').fill(totp(secret, Date.now()));
  await p.getByRole('button', { name: 'Verify' }).click();
}

describe('a new owner', () => {
  it('takes a partner’s setup code, refusing broken ones without saving anything, then signs in by e-mail code', async () => {
    const h = await computer(null);
    const settings = JSON.parse(await cloud.service(h.origin)) as ServiceSettings;
    await h.page.evaluate(() => localStorage.removeItem('nibbo.cloud.service'));
    const e = await editor(h);
    const p = e.page;
    expect([await dataStep(p), await progress(p)]).toEqual(['service', 'Service']);
    await p.getByText('Two desks, one little world').waitFor();
    await e.screenshot('connect-service');

    const code = setupCode(settings, TEST_BUILD);
    const other = `tandrel-setup:${Buffer.from(JSON.stringify({ format: 'tandrel-setup', version: 2, service: settings })).toString('base64url')}`;
    const cases: [string, string][] = [
      [`${code.slice(0, 30)} ${code.slice(30)}`, 'Choose a Pomu setup file or paste its setup code.'],
      [`${code} thanks!`, 'Choose a Pomu setup file or paste its setup code.'],
      [`Tandrel-Setup:${code.slice(14)}`, 'Choose a Pomu setup file or paste its setup code.'],
      [code.slice(0, -6), 'Choose a Pomu setup file or paste its setup code.'],
      [other, 'This is not a Pomu service setup.'],
      ['', 'Choose a Pomu setup file or paste its setup code.'],
    ];
    const pasted = p.getByLabel('Pomu setup code');
    for (const [text, message] of cases) {
      await pasted.fill(text);
      await p.getByRole('button', { name: 'Use this setup' }).click();
      await waitStatus(p, message);
      expect(await p.evaluate(() => localStorage.getItem('nibbo.cloud.service'))).toBeNull();
    }
    await e.screenshot('connect-service-refused');

    // Their own service, typed in: a Worker address outside the Workers domain is refused by its own message.
    await p.getByText('Set up your own service').click();
    await p.getByLabel('Cloudflare Worker URL').fill('https://relay.example.com');
    await p.getByLabel('Supabase project URL').fill(settings.auth);
    await p.getByLabel('Supabase publishable key').fill(settings.key);
    expect(await p.locator('#own-service .command').nth(1).textContent()).toBe(`npx wrangler deploy --var SUPABASE_URL:${settings.auth} --var APP_ORIGINS:${h.origin}`);
    await panelShots(e, 'connect-own-service');
    expect(await unreachable(p)).toEqual([]);
    await p.getByRole('button', { name: 'Test and save service' }).click();
    await waitStatus(p, 'Enter the HTTPS Cloudflare Worker URL, ending in .workers.dev.');
    expect(await p.evaluate(() => localStorage.getItem('nibbo.cloud.service'))).toBeNull();

    // Surrounding spaces and a line break are only what pasting brings along.
    await pasted.fill(`  ${code}\n`);
    await p.getByRole('button', { name: 'Use this setup' }).click();
    await p.locator('#connect-pair[data-step="sign-in"]').waitFor({ timeout: 15_000 });
    expect(await progress(p)).toBe('Sign in');
    expect(JSON.parse((await p.evaluate(() => localStorage.getItem('nibbo.cloud.service')))!)).toEqual(settings);
    // The reload came back to Connect, and the flag that asked for it is gone.
    expect(await p.evaluate(() => sessionStorage.getItem('tandrel.connect'))).toBeNull();
    await e.screenshot('connect-sign-in');

    const email = `new.${Date.now()}@example.test`;
    await p.getByText('Use an email code instead').click();
    await p.getByLabel('Email address').fill('not an address');
    await p.getByRole('button', { name: 'Email me a code' }).click();
    await waitStatus(p, 'Enter your email address.');
    await p.getByLabel('Email address').fill(email);
    await p.getByRole('button', { name: 'Email me a code' }).click();
    await waitStatus(p, 'Check your email for a sign-in code.');
    await p.getByLabel('Email sign-in code').fill(cloud.auth().latestCode(email)!);
    await e.screenshot('connect-email-code');
    expect(await unreachable(p)).toEqual([]);
    await p.getByRole('button', { name: 'Sign in with code' }).click();
    await p.locator('#connect-pair[data-step="connect"]').waitFor({ timeout: 15_000 });
    expect([await progress(p), await p.locator('#account h3').textContent(), await p.locator('#account .lead').first().textContent()]).toEqual(['Connect', 'Signed in as', email]);
    await e.screenshot('connect-invite');
    // The service test's status request without a sign-in answers 401, as a ready relay does; the engine logs it.
    expect(e.errors.filter((m) => !m.includes('Failed to load resource'))).toEqual([]);
  });
});

describe('an owner with a pair', () => {
  it('protects the pair, exports a backup, and a signed-out computer restores the file', async () => {
    const { a } = await pair();
    const e = await editor(a);
    const p = e.page;
    await p.locator('#connect-pair[data-step="ready"]').waitFor();
    expect(await progress(p)).toBe('Protect');
    await panelShots(e, 'connect-protect');
    expect(await unreachable(p)).toEqual([]);

    await p.getByRole('button', { name: 'Create recovery code' }).click();
    const pairCode = await p.getByLabel('Pair recovery code').inputValue();
    expect(pairCode).toMatch(/^nibbo-recovery-v1\.[A-Za-z0-9_-]{43}$/);
    await e.screenshot('connect-recovery-code');
    await p.getByRole('button', { name: 'Activate saved code' }).click();
    const secret = await p.getByLabel('Authenticator setup key').inputValue();
    await panelShots(e, 'connect-enrol-authenticator');
    expect(await unreachable(p)).toEqual([]);
    await verify(p, secret);
    await waitStatus(p, 'Pair recovery is active.');
    await expect.poll(() => progress(p)).toBe('Backup');
    // The code was shown once; nothing on this computer keeps it.
    expect(await stored(p)).not.toContain(pairCode.slice(18));
    await p.getByText('Last backed up').waitFor();
    await panelShots(e, 'connect-backup');

    await p.getByRole('button', { name: 'Export encrypted backup' }).click();
    await waitStatus(p, 'Your encrypted export is ready.');
    const exportCode = await p.getByLabel('Export recovery code').inputValue();
    expect(exportCode).toMatch(/^nibbo-recovery-v1\./);
    await e.screenshot('connect-export');
    const saving = p.waitForEvent('download');
    await p.getByRole('link', { name: 'Save backup file' }).click();
    const download = await saving;
    expect(download.suggestedFilename()).toMatch(/^nibbo-\d{4}-\d{2}-\d{2}\.nibbo-backup$/);
    const file = await readFile((await download.path())!);
    expect(await stored(p)).not.toContain(exportCode.slice(18));

    await p.getByText('Manage backup and computers').click();
    await p.getByRole('button', { name: 'Load history' }).click();
    await p.locator('.history li', { hasText: 'hug' }).waitFor();
    // A whisper stays sealed in the history until it is opened.
    const whisper = p.locator('.history .sealed-text', { hasText: 'only for you' });
    expect(await whisper.isVisible()).toBe(false);
    await p.getByRole('button', { name: 'Open whisper' }).click();
    await whisper.waitFor();
    await panelShots(e, 'connect-manage');
    expect(await unreachable(p)).toEqual([]);

    // A computer that is signed out restores the file.
    const fresh = await computer(null);
    const f = await editor(fresh);
    const q = f.page;
    await q.getByRole('button', { name: 'Restore a backup' }).click();
    await q.getByRole('button', { name: 'Backup file' }).click();
    await q.locator('#connect-pair[data-step="file-choose"]').waitFor();
    expect([await q.locator('.page-title').textContent(), await progress(q)]).toEqual(['Restore a backup', 'File']);
    await q.getByRole('button', { name: 'Continue' }).click();
    await waitStatus(q, 'Choose a Pomu backup file first.');
    await q.getByLabel('Encrypted Pomu backup file').setInputFiles({ name: 'notes.nibbo-backup', mimeType: 'text/plain', buffer: Buffer.from('just some notes') });
    await q.getByRole('button', { name: 'Continue' }).click();
    await waitStatus(q, 'This backup file could not be read.');
    await q.getByLabel('Encrypted Pomu backup file').setInputFiles({ name: download.suggestedFilename(), mimeType: 'application/json', buffer: file });
    await q.getByRole('button', { name: 'Continue' }).click();
    await q.locator('#connect-pair[data-step="file-unlock"]').waitFor();
    await f.screenshot('connect-file-unlock');
    expect(await unreachable(q)).toEqual([]);
    const unlock = q.getByRole('button', { name: 'Restore pet and history' });
    const field = q.getByLabel('Export recovery code');
    for (const [typed, message] of [
      [`${exportCode.slice(0, 25)} ${exportCode.slice(25)}`, 'Enter the complete Nibbo recovery code.'],
      [exportCode.slice(0, -1), 'Enter the complete Nibbo recovery code.'],
      [`${exportCode}.`, 'Enter the complete Nibbo recovery code.'],
      [pairCode, 'This recovery code does not open this backup. Check that it is the code shown when the backup was made.'],
    ] as const) {
      await field.fill(typed);
      await unlock.click();
      await waitStatus(q, message);
      expect(await q.evaluate(() => localStorage.getItem('nibbo.cfg'))).toBeNull();
    }
    await field.fill(`  ${exportCode}  `);
    await unlock.click();
    await q.locator('#connect-pair[data-step="file-done"]').waitFor({ timeout: 15_000 });
    expect(await q.evaluate(() => JSON.parse(localStorage.getItem('nibbo.cfg')!).name)).toBe('Mochi');
    await q.getByRole('button', { name: 'Load history' }).click();
    await q.locator('.history li', { hasText: 'hug' }).waitFor();
    expect(await q.locator('.history li .who').first().textContent()).toMatch(/^You · /);
    await f.screenshot('connect-file-restored');
    expect([...e.errors, ...f.errors]).toEqual([]);
  });

  it('lets a new computer unlock the cloud backup with the recovery code and restore the pet', async () => {
    const { a, b, aEmail } = await pair();
    const e = await editor(a);
    const p = e.page;
    await p.locator('#connect-pair[data-step="ready"]').waitFor();
    // "Do this later" is kept for this relay and account only.
    await p.getByRole('button', { name: 'Do this later' }).click();
    await expect.poll(() => progress(p)).toBe('Backup');
    const skips = await p.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('tandrel.protect.skip:')));
    const user = await inPage<string>(a, 'return devices.account.require().user;');
    expect(skips).toEqual([`tandrel.protect.skip:${cloud.relay().url}:${user}`]);
    await p.getByRole('button', { name: 'Set up recovery protection' }).click();
    await expect.poll(() => progress(p)).toBe('Protect');
    await p.getByRole('button', { name: 'Create recovery code' }).click();
    const pairCode = await p.getByLabel('Pair recovery code').inputValue();
    await p.getByRole('button', { name: 'Activate saved code' }).click();
    const secret = await p.getByLabel('Authenticator setup key').inputValue();
    await verify(p, secret);
    await waitStatus(p, 'Pair recovery is active.');

    // The partner, with the owner's "Do this later" on the same computer, still sees Protect, and sets up their own authenticator.
    await b.page.evaluate((k) => localStorage.setItem(k, '1'), skips[0]!);
    const partnerEditor = await editor(b);
    const r = partnerEditor.page;
    await r.locator('#connect-pair[data-step="ready"]').waitFor();
    expect(await progress(r)).toBe('Protect');
    await r.getByText('The pair already has a recovery code. Verify an authenticator on your own account so you can use it.').waitFor();
    await r.getByRole('button', { name: 'Set up my authenticator' }).click();
    await verify(r, await r.getByLabel('Authenticator setup key').inputValue());
    await waitStatus(r, 'Your authenticator is verified.');
    await expect.poll(() => progress(r)).toBe('Backup');
    await partnerEditor.close();

    const fresh = await computer(aEmail);
    const f = await editor(fresh);
    const q = f.page;
    await q.evaluate(() => sessionStorage.setItem('tandrel.restore', '1'));
    await q.reload();
    await q.locator('#connect-pair[data-step="approve"]').waitFor();
    expect([await q.locator('.page-title').textContent(), await progress(q)]).toEqual(['Restore a backup', 'Unlock']);
    expect(await q.evaluate(() => sessionStorage.getItem('tandrel.restore'))).toBeNull();
    await panelShots(f, 'connect-cloud-unlock');
    expect(await unreachable(q)).toEqual([]);
    const field = q.getByLabel('Pair recovery code');
    await q.getByRole('button', { name: 'Unlock backup' }).click();
    await waitStatus(q, 'Enter your saved pair recovery code.');
    await field.fill(`${pairCode.slice(0, 30)} ${pairCode.slice(30)}`);
    await q.getByRole('button', { name: 'Unlock backup' }).click();
    // The session's check is old: the panel asks for the authenticator the account already has.
    await q.getByLabel('Authenticator code').waitFor();
    expect(await q.getByLabel('Authenticator setup key').count()).toBe(0);
    await verify(q, secret);
    await waitStatus(q, 'Enter the complete Nibbo recovery code.');
    await field.fill(`  ${pairCode}  `);
    await q.getByRole('button', { name: 'Unlock backup' }).click();
    await q.getByRole('heading', { name: 'Your pet and history are ready' }).waitFor({ timeout: 15_000 });
    expect([await progress(q), await q.evaluate(() => JSON.parse(localStorage.getItem('nibbo.cfg')!).name)]).toEqual(['Ready', 'Mochi']);
    await f.screenshot('connect-cloud-ready');
    await q.locator('#connect-pair').getByRole('button', { name: 'Back to Connect' }).click();
    await expect.poll(() => progress(q)).toBe('Backup');
    expect(await q.locator('.page-title').textContent()).toBe('Connect');

    expect([...e.errors, ...f.errors]).toEqual([]);
  });

  it('resolves a backup conflict, deletes the archive after the relay asks for the authenticator again, and resumes snapshots', async () => {
    const { a } = await pair(true);
    const e = await editor(a);
    const p = e.page;
    await p.locator('#connect-pair[data-step="ready"]').waitFor();
    await p.getByRole('button', { name: 'Do this later' }).click();
    await expect.poll(() => progress(p)).toBe('Backup');

    // The pet window's sync run finds a newer pet backup of another computer.
    await a.page.evaluate(() => localStorage.setItem('nibbo.cloud.status', JSON.stringify({ confirmed: Date.now(), conflict: true })));
    await p.getByText('Another computer has a newer pet backup. Choose which copy to keep below.').waitFor();
    await p.locator('#manage .conflict').waitFor({ state: 'attached', timeout: 15_000 });
    await p.getByText('Manage backup and computers').click();
    await panelShots(e, 'connect-conflict');
    await p.getByRole('button', { name: 'Back up this pet' }).click();
    await expect.poll(() => p.locator('#manage .conflict').count()).toBe(0);
    expect(await p.getByText('Another computer has a newer pet backup.', { exact: false }).count()).toBe(0);

    // The session's check is recent, but the relay wants it again: the panel comes up, then the deletion goes through.
    let asked = 0;
    await p.context().route(`${cloud.relay().url}/v2/purge`, async (route) => {
      if (asked++ === 0) await route.fulfill({ status: 403, contentType: 'application/json', body: JSON.stringify({ error: 'recent_mfa_required' }) });
      else await route.continue();
    });
    if (!(await p.locator('#manage').evaluate((d) => (d as HTMLDetailsElement).open))) await p.getByText('Manage backup and computers').click();
    await p.getByRole('button', { name: 'Delete cloud archive' }).click();
    await p.getByRole('button', { name: 'Delete both cloud backups' }).click();
    const secret = await p.getByLabel('Authenticator setup key').inputValue();
    expect(asked).toBe(1);
    await panelShots(e, 'connect-delete-authenticator');
    await verify(p, secret);
    await waitStatus(p, 'The cloud archive was deleted.');
    expect(asked).toBe(2);
    await p.getByText('Pet snapshots are paused after the archive was deleted. New messages still sync.').waitFor();
    await panelShots(e, 'connect-paused');
    await p.getByRole('button', { name: 'Resume backup' }).click();
    await expect.poll(() => p.getByText('Pet snapshots are paused', { exact: false }).count()).toBe(0);

    // Restoring from the cloud on this computer finds the archive emptied.
    await p.getByRole('button', { name: 'Restore a backup' }).click();
    await p.getByRole('button', { name: 'Cloud backup' }).click();
    await p.getByText('Cloud backup is unlocked').waitFor();
    expect(await progress(p)).toBe('Ready');
    await p.getByRole('button', { name: 'Restore saved pet' }).click();
    await waitStatus(p, 'There is no saved pet snapshot for this account yet.');
    await panelShots(e, 'connect-cloud-unlocked');
    expect(e.errors.filter((m) => !m.includes('Failed to load resource'))).toEqual([]);
  });
});
