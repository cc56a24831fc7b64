// The editor's Connect page in a browser: its states against a scripted
// relay (the relay's answers laid over the page's requests), and revoking a
// computer behind the authenticator check against the real relay in workerd.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { PageHandle } from '../../../tests/harness';
import { totp } from '../../../tools/auth-standin';
import { useBrowserCloud } from '../../cloud/testing/browserCloud';
import { inPage, openComputer, pairPages } from '../../cloud/testing/browserComputers';
import { REFRESH_MS } from './page';

const cloud = useBrowserCloud();

const status = (p: Page) => p.locator('#connect-status');
const step = (p: Page) => p.locator('#connect-pair').getAttribute('data-step');

describe('against a scripted relay', () => {
  const FAKE = 'http://127.0.0.1:9';
  const ME = 'me@example.test';
  const REQUEST = '55555555-5555-4555-8555-555555555555';
  let answers: Record<string, { status: number; body: unknown }>;
  const calls: string[] = [];

  async function editor(): Promise<PageHandle> {
    const auth = cloud.auth();
    const service = JSON.stringify({ relay: FAKE, auth: auth.origin, key: auth.key, label: 'Scripted' });
    const h = await openComputer(async () => service, auth.signIn(ME), ME);
    await h.page.context().route(`${FAKE}/**`, async (route) => {
      const name = new URL(route.request().url()).pathname.replace('/v2/', '');
      calls.push(name);
      const a = answers[name] ?? { status: 404, body: { error: 'not_found' } };
      await route.fulfill({ status: a.status, contentType: 'application/json', body: JSON.stringify(a.body) });
    });
    const e = await h.openSibling('/editor.html', { bridge: false, viewport: { width: 760, height: 540 } });
    await e.page.locator('#connect-pair[data-step]').waitFor();
    return e;
  }

  it('asks for the relay update, then shows a request and the mapped error of a failed accept', async () => {
    answers = { status: { status: 200, body: { pair: null, role: null, canLeave: false } } };
    const e = await editor();
    const p = e.page;
    expect(await step(p)).toBe('update');
    await p.getByText('Cloud service update required').waitFor();
    await e.screenshot('connect-update-required');

    answers.status = { status: 200, body: { pair: null, role: null, canLeave: false, emailRequests: true, incoming: [{ id: REQUEST, sender: 'partner@example.test' }] } };
    await p.getByRole('button', { name: 'Check again' }).click();
    await p.getByText('partner@example.test wants to connect with you.').waitFor();

    answers['connect-accept'] = { status: 409, body: { error: 'connection_unavailable' } };
    await p.getByRole('button', { name: 'Accept request' }).click();
    await expect.poll(() => status(p).textContent()).toBe('That request is no longer available. Ask your partner to send a new one.');
    expect(await p.getByRole('button', { name: 'Accept request' }).isDisabled()).toBe(false);

    // A code outside the table shows itself.
    answers['connect-dismiss'] = { status: 409, body: { error: 'something_new' } };
    await p.getByRole('button', { name: 'Decline' }).click();
    await expect.poll(() => status(p).textContent()).toBe('something_new');
    await e.screenshot('connect-error');
    // The engine logs each refused answer; the page itself raised nothing.
    expect(e.errors.filter((m) => !m.includes('Failed to load resource'))).toEqual([]);
  });

  it('checks the partner’s address before sending, and does not redraw while the owner types', async () => {
    answers = { status: { status: 200, body: { pair: null, role: null, canLeave: false, emailRequests: true } } };
    const e = await editor();
    const p = e.page;
    calls.length = 0;
    await p.getByRole('button', { name: 'Send request' }).click();
    expect(await status(p).textContent()).toBe('Enter your partner’s email address.');
    await p.getByLabel('Partner’s sign-in email').fill('not an address');
    await p.getByRole('button', { name: 'Send request' }).click();
    expect(await status(p).textContent()).toBe('Enter your partner’s email address.');
    // The page's own periodic status refresh may fall in here; no request went out.
    expect(calls.filter((c) => c !== 'status')).toEqual([]);

    // With the focus in the field, a changed status waits for the owner.
    const field = p.getByLabel('Partner’s sign-in email');
    await field.fill('partner@exa');
    answers.status = { status: 200, body: { pair: null, role: null, canLeave: false, emailRequests: true, incoming: [{ id: REQUEST, sender: 'partner@example.test' }] } };
    // A refresh is due within REFRESH_MS; past it, nothing was drawn over the typing.
    await p.waitForTimeout(REFRESH_MS + 1000);
    expect(await p.locator('.connection-request').count()).toBe(0);
    expect(await field.inputValue()).toBe('partner@exa');
    await field.blur();
    await p.locator('.connection-request').waitFor({ timeout: 12_000 });
  });

  it('finds no cloud backup, and asks to sign out before restoring a file', async () => {
    answers = { status: { status: 200, body: { pair: null, role: null, canLeave: false, emailRequests: true } } };
    const e = await editor();
    const p = e.page;
    await p.getByRole('button', { name: 'Restore a backup' }).click();
    await p.getByText('Where is your backup?').waitFor();
    expect(await p.locator('#connect-steps').isHidden()).toBe(true);
    await e.screenshot('connect-choose');

    await p.getByRole('button', { name: 'Cloud backup' }).click();
    await p.getByText('No cloud backup found').waitFor();
    expect(await p.locator('#connect-steps [aria-current="step"] span:last-child').textContent()).toBe('Unlock');
    await e.screenshot('connect-no-cloud-backup');
    await p.getByRole('button', { name: 'Use a backup file' }).click();
    await p.getByText('Sign out to restore a file').waitFor();
    await e.screenshot('connect-file-sign-out');
    await p.getByRole('button', { name: 'Sign out and continue' }).click();
    await p.locator('#connect-pair[data-step="file-choose"]').waitFor();
    expect(await p.evaluate(() => localStorage.getItem('nibbo.cloud.session'))).toBeNull();
    await e.screenshot('connect-file-choose');
  });

  it('shows the mapped error and its way out when the relay fails', async () => {
    answers = { status: { status: 503, body: { error: 'sync_unavailable' } } };
    const e = await editor();
    const p = e.page;
    await p.getByText('Connection unavailable').waitFor();
    expect(await status(p).textContent()).toBe('Sync is unavailable. Pomu will retry.');
    await e.screenshot('connect-unavailable');
    await p.getByRole('button', { name: 'Change service' }).click();
    await p.locator('#connect-pair[data-step="service"]').waitFor();
    // The fold-out of one's own service opens with the service in use.
    expect(await p.getByLabel('Service name').inputValue()).toBe('Scripted');
    await p.getByRole('button', { name: 'Cancel' }).click();
    await p.getByText('Connection unavailable').waitFor();
    answers.status = { status: 200, body: { pair: null, role: null, canLeave: false, emailRequests: true } };
    await p.getByRole('button', { name: 'Try again' }).click();
    await p.locator('#connect-pair[data-step="connect"]').waitFor();
  });
});

describe('against the relay', () => {
  const service = cloud.service;

  it('revokes a computer after the owner verifies a new authenticator', async () => {
    const auth = cloud.auth();
    const aEmail = `a.${Date.now()}@example.test`;
    const bEmail = `b.${Date.now()}@example.test`;
    const a = await openComputer(service, auth.signIn(aEmail), aEmail);
    const b = await openComputer(service, auth.signIn(bEmail), bEmail);
    await pairPages(inPage, a, b, bEmail);
    const a2 = await openComputer(service, auth.signIn(aEmail), aEmail);
    await inPage(a2, 'await devices.refreshConnection();');
    const device = await inPage<{ id: string; credential: string; publicKey: string }>(a2, 'const d = (await devices.profile()).device; return { id: d.id, credential: d.credential, publicKey: d.publicKey };');
    const code = await inPage<string>(a, 'const st = await devices.connectionState(); return (await devices.devices(st.remote, st.local)).find((d) => d.id === arg).code;', device.id);
    await inPage(a, 'await devices.approveDevice(arg[0], arg[1]);', [device.id, code]);
    await inPage(a2, 'await devices.refreshConnection();');

    const e = await a.openSibling('/editor.html', { bridge: false, viewport: { width: 760, height: 540 } });
    const p = e.page;
    await p.locator('#connect-pair[data-step="ready"]').waitFor();
    await p.getByText('Manage backup and computers').click();
    const row = p.locator(`#manage .device[data-device="${device.id}"]`);
    await row.getByRole('button', { name: 'Revoke computer' }).click();
    await row.locator('.confirm-bar').getByRole('button', { name: 'Revoke computer' }).click();

    // The session has no recent check: the panel enrols an authenticator first.
    const input = row.getByLabel('Authenticator code');
    await input.waitFor();
    await e.screenshot('connect-authenticator');
    await input.fill('123');
    await row.getByRole('button', { name: 'Verify' }).click();
    await row.getByText('Enter the six digits from your authenticator.').waitFor();
    const secret = await row.getByLabel('Authenticator setup key').inputValue();
    await input.fill(totp(secret, Date.now()));
    await row.getByRole('button', { name: 'Verify' }).click();
    await expect.poll(() => status(p).textContent()).toBe('Computer revoked.');
    expect(await inPage(a2, "try { await devices.relay.call('ticket-mint', {}, arg); return 'minted'; } catch (e) { return e.code; }", device)).toBe('device_required');
    expect(e.errors).toEqual([]);
  });
});
