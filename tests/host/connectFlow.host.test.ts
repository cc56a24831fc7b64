// A new owner does everything from the Connect page of the real program,
// by clicks and typing: sets up their own service with the guide, signs in
// with an e-mail code, hands the setup code to the partner, pairs, protects
// the pair with a recovery code and an authenticator, approves a second
// computer after comparing codes, saves an encrypted backup file that a
// signed-out computer restores, and on another computer restores the pet
// from the cloud backup with the pair recovery code.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { totp } from '../../tools/auth-standin';
import { RELEASE_CLOUD_BUILD, setupCode } from '../../pages/cloud';
import { useCloudServices } from './cloudCode';
import { buttonNamed, connectDriver, fieldNamed } from './connectDriver';
import { waitFor } from './desktop';
import { type Host, installFakeBrowser, newProfile } from './host';
import { useTestDesktop } from './testDesktop';

const testDesktop = useTestDesktop({ width: 1280, height: 800 });
const cloud = useCloudServices();
const { step, waitStep, progress, statusText, waitStatus, click, type, shot } = connectDriver(testDesktop);

/** A program on `home` with its editor open on Connect at the smallest size. */
async function program(home = newProfile()): Promise<Host> {
  const h = await testDesktop.start(home);
  await waitFor('pet page', () => h.evaluate<boolean>('main', `return location.origin === 'nibbo://app' && document.readyState === 'complete'`).catch(() => false));
  await h.openEditor(null);
  await waitFor('the editor', () => h.evaluate<boolean>('editor', `return !!document.querySelector('#tabs .tab[aria-current="page"]');`).catch(() => false));
  const xid = (await h.window('editor'))!.xid!;
  await testDesktop.desktop.x('xdotool', 'windowsize', String(xid), '760', '540');
  await waitFor('the smallest editor', () => h.evaluate<boolean>('editor', 'return innerWidth === 760 && innerHeight === 540;'));
  if ((await step(h)) === '') await click(h, `[...document.querySelectorAll('#tabs .tab')].find((t) => t.textContent === 'Connect')`);
  await waitFor('the Connect page', async () => ((await step(h).catch(() => '')) !== '' ? true : undefined));
  return h;
}

/** The editor reloaded itself since `before` (its time origin) and shows Connect at `want`. */
async function reloadedAt(h: Host, before: number, want: string): Promise<void> {
  await waitFor('the editor reloaded', () => h.evaluate<boolean>('editor', `return performance.timeOrigin > ${before} && document.readyState === 'complete';`).catch(() => false), 30_000).catch(
    async (e: unknown) => {
      throw new Error(`${String(e)}; the page says "${await statusText(h).catch(() => '?')}"`);
    },
  );
  await waitStep(h, want);
}
const timeOrigin = (h: Host) => h.evaluate<number>('editor', 'return performance.timeOrigin;');

/** Pastes the setup code the owner copied into the service step of `h` and uses it. */
async function pasteSetupCode(h: Host, code: string, want = 'sign-in'): Promise<void> {
  expect(await step(h)).toBe('service');
  const before = await timeOrigin(h);
  await click(h, fieldNamed('Pomu setup code'));
  await testDesktop.desktop.x('xdotool', 'key', 'ctrl+v');
  await waitFor('the code pasted', () => h.evaluate<boolean>('editor', `return (${fieldNamed('Pomu setup code')}).value === ${JSON.stringify(code)};`));
  await click(h, buttonNamed('Use this setup'));
  await reloadedAt(h, before, want);
}

/** Signs in on the sign-in step with a code mailed to `email`. */
async function signInByCode(h: Host, email: string, want = 'connect'): Promise<void> {
  await click(h, buttonNamed('Use an email code instead'));
  await type(h, fieldNamed('Email address'), email);
  await click(h, buttonNamed('Email me a code'));
  await waitStatus(h, 'Check your email for a sign-in code.');
  await type(h, fieldNamed('Email sign-in code'), cloud.auth.latestCode(email)!);
  await testDesktop.desktop.x('xdotool', 'key', 'Return');
  await waitStep(h, want);
}

/** Answers the open authenticator panel with the current code of `secret`. */
async function verifyAuthenticator(h: Host, secret: string): Promise<void> {
  await type(h, fieldNamed('Authenticator code'), totp(secret, Date.now()));
  await click(h, buttonNamed('Verify', `document.querySelector('.auth-panel')`));
}

/**
 * Answers the program's file dialog (the newest visible window named by
 * `name`, or any new one) with `keys`, first typing `text` when given.
 */
async function answerDialog(name: string, keys: string, text?: string): Promise<void> {
  const x = (...args: string[]) => testDesktop.desktop.x('xdotool', ...args).catch(() => '');
  const dialogs = async () => (await x('search', '--onlyvisible', '--name', name || 'file|File|Open')).split('\n').filter(Boolean);
  const [dialog] = await waitFor('the file dialog', async () => ((await dialogs()).length ? dialogs() : undefined), 15_000);
  await x('windowactivate', '--sync', dialog!);
  await x('key', keys);
  if (text !== undefined) {
    // The dialog completes names as they are typed; a key at a time keeps up with it.
    for (const ch of text) await x('type', '--delay', '0', ch);
  }
  // A first Return may only take the name the dialog completed; the dialog closes on a later one.
  const closed = async () => !(await dialogs()).includes(dialog!);
  if (text === undefined) {
    await waitFor('the file dialog closed', closed, 15_000);
    return;
  }
  for (let tries = 0; tries < 4; tries++) {
    await x('windowactivate', '--sync', dialog!);
    await x('key', 'Return');
    if (await waitFor('the file dialog closed', closed, 3000).then(() => true, () => false)) return;
  }
  throw new Error('the file dialog stayed open');
}

const readField = (h: Host, label: string) => h.evaluate<string>('editor', `return (${fieldNamed(label)}).value;`);

it('takes a new owner from setting up the service to a pet restored on a new computer', async () => {
  const { auth, relay } = cloud;
  const aEmail = `owner.${Date.now()}@example.test`;
  const bEmail = `partner.${Date.now()}@example.test`;

  // The owner's own service, typed in with the guide beside it.
  const aHome = newProfile();
  const browserLog = installFakeBrowser(aHome);
  const a = await program(aHome);
  expect([await step(a), await progress(a)]).toEqual(['service', 'Service']);
  await shot(a, 'flow-service');
  await click(a, buttonNamed('Set up your own service'));
  await click(a, buttonNamed('Open Supabase'));
  await waitFor('the Supabase page in the browser', () => (readFileSync(browserLog, 'utf8').includes('https://supabase.com/dashboard/projects') ? true : undefined)).catch(() => {
    throw new Error(`the browser was asked for: ${readFileSync(browserLog, 'utf8')}`);
  });
  await type(a, fieldNamed('Service name'), 'Our test place');
  await type(a, fieldNamed('Cloudflare Worker URL'), relay.url);
  await type(a, fieldNamed('Supabase project URL'), auth.origin);
  await shot(a, 'flow-own-service');
  await type(a, fieldNamed('Supabase publishable key'), auth.key);
  const before = await timeOrigin(a);
  // Enter in the last field tests and saves.
  await testDesktop.desktop.x('xdotool', 'key', 'Return');
  await reloadedAt(a, before, 'sign-in');
  expect(await progress(a)).toBe('Sign in');
  const saved = await a.evaluate<{ relay: string; auth: string; key: string; label: string }>('editor', `return JSON.parse(localStorage.getItem('nibbo.cloud.service'));`);
  expect(saved).toEqual({ relay: relay.url, auth: auth.origin, key: auth.key, label: 'Our test place' });
  await shot(a, 'flow-sign-in');
  await signInByCode(a, aEmail);
  expect(await progress(a)).toBe('Connect');

  // The partner takes the owner's setup code (the owner copies it from the service summary).
  await click(a, buttonNamed('Service settings'));
  await click(a, buttonNamed('Copy setup code'));
  await waitStatus(a, 'Setup code copied.');
  await shot(a, 'flow-service-summary');
  const code = setupCode(saved, { ...RELEASE_CLOUD_BUILD, loopback: true });
  const b = await program();
  await pasteSetupCode(b, code);
  await signInByCode(b, bEmail);

  // The owner invites the partner, who accepts.
  await type(a, fieldNamed('Partner’s sign-in email'), bEmail);
  await click(a, buttonNamed('Send request'));
  await waitStatus(a, 'Request sent. Your partner can accept it when they sign in.');
  await waitFor('the incoming request', () => b.evaluate<boolean>('editor', `return !!document.querySelector('.connection-request');`), 30_000);
  await shot(b, 'flow-incoming');
  await click(b, buttonNamed('Accept request'));
  await waitStep(a, 'ready');
  await waitStep(b, 'ready');
  expect(await progress(a)).toBe('Protect');
  await shot(a, 'flow-protect');

  // The owner protects the pair: a recovery code shown once, set behind a new authenticator.
  await click(a, buttonNamed('Create recovery code'));
  const pairCode = await readField(a, 'Pair recovery code');
  expect(pairCode).toMatch(/^nibbo-recovery-v1\.[A-Za-z0-9_-]{43}$/);
  await shot(a, 'flow-recovery-code');
  await click(a, buttonNamed('Activate saved code'));
  await waitFor('the authenticator panel', () => a.evaluate<boolean>('editor', `return !!document.querySelector('.auth-panel input');`));
  const secret = await a.evaluate<string>('editor', `return document.querySelector('.setup-key input').value;`);
  await shot(a, 'flow-authenticator');
  await verifyAuthenticator(a, secret);
  await waitStatus(a, 'Pair recovery is active.');
  await waitFor('the Backup step', async () => ((await progress(a)) === 'Backup' ? true : undefined));
  await shot(a, 'flow-backup');
  const everything = await a.evaluate<string>('editor', 'return JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage });');
  expect(everything).not.toContain(pairCode.slice(18));

  // The pet gets a new name and sends a hug; the pet window's sync run that uploads the hug
  // sends a snapshot of the renamed pet with it (the test runs one as well, in case the
  // window's own loop has not come round yet).
  await a.evaluate('main', `localStorage.setItem('nibbo.cfg', JSON.stringify({ ...JSON.parse(localStorage.getItem('nibbo.cfg') || '{}'), name: 'Mochi' })); return true;`);
  await cloud.inPet(a, "m.pageArchive(m.MESSAGE_RULES).queue({ k: 'nudge', n: 'hug' }); return true;");
  await waitFor('the renamed pet in the cloud snapshot', () =>
    cloud.inPet<boolean>(
      a,
      `const archive = m.pageArchive(m.MESSAGE_RULES); const p = await devices.profile();
       await archive.syncRun(p);
       const held = (await devices.relay.call('snapshot', {}, p.device)).snapshot;
       if (!held) return false;
       const opened = await m.openSnapshot(await archive.keyOf(p), p.pair, p.account, held.id, held.cipher);
       return opened.data['nibbo.cfg']?.name === 'Mochi';`,
    ).catch(() => false),
  30_000);

  // A second computer of the owner waits with its code; the owner approves it after comparing.
  const a2 = await program();
  await pasteSetupCode(a2, code);
  await signInByCode(a2, aEmail, 'approve');
  const shown = await a2.evaluate<string>('editor', `return document.querySelector('.own-code .device-code').getAttribute('aria-label');`);
  const deviceCode = /(\d{5} \d{5} \d{5} \d{5})$/.exec(shown)?.[1];
  await shot(a2, 'flow-waiting');
  await waitFor('the computer waiting on the owner', () => a.evaluate<boolean>('editor', `return !!document.querySelector('#computer-approval .device-code');`), 30_000);
  expect(await a.evaluate<string>('editor', `return document.querySelector('#computer-approval .device-code').getAttribute('aria-label');`)).toBe(`Verification code: ${deviceCode}`);
  await click(a, buttonNamed('Approve computer'));
  await click(a, buttonNamed('Codes match, approve'));
  await waitStatus(a, 'Computer approved.');
  await waitStep(a2, 'ready');
  expect(await a2.evaluate<string>('editor', `return JSON.parse(localStorage.getItem('nibbo.cfg')).name;`)).toBe('Mochi');
  await shot(a2, 'flow-approved');

  // The owner exports an encrypted backup file and saves it where the Save dialog offers.
  await click(a, buttonNamed('Export encrypted backup'));
  await waitStatus(a, 'Your encrypted export is ready.');
  const exportCode = await readField(a, 'Export recovery code');
  await shot(a, 'flow-export');
  const fileName = await a.evaluate<string>('editor', `return 'nibbo-' + new Date().toISOString().slice(0, 10) + '.nibbo-backup';`);
  await click(a, buttonNamed('Save backup file'));
  await answerDialog('^Save file$', 'Return');
  const backupPath = join(aHome, fileName);
  await waitFor('the backup file saved', () => existsSync(backupPath) && statSync(backupPath).size > 0);

  // A signed-out computer restores the file, choosing it in the program's own dialog.
  const a4 = await program();
  await pasteSetupCode(a4, code);
  await click(a4, buttonNamed('Restore a backup'));
  await click(a4, buttonNamed('Backup file'));
  await waitStep(a4, 'file-choose');
  await click(a4, fieldNamed('Encrypted Pomu backup file'));
  await answerDialog('', `ctrl+l`, backupPath);
  await waitFor('the file chosen', () => a4.evaluate<boolean>('editor', `return (${fieldNamed('Encrypted Pomu backup file')}).files.length === 1;`));
  await click(a4, buttonNamed('Continue'));
  await waitStep(a4, 'file-unlock');
  await type(a4, fieldNamed('Export recovery code'), exportCode);
  await testDesktop.desktop.x('xdotool', 'key', 'Return');
  await waitStep(a4, 'file-done');
  expect(await a4.evaluate<string>('editor', `return JSON.parse(localStorage.getItem('nibbo.cfg')).name;`)).toBe('Mochi');
  await shot(a4, 'flow-file-restored');

  // A third computer restores the pet from the cloud with the pair recovery code.
  const a3 = await program();
  await click(a3, buttonNamed('Restore a backup'));
  await waitStep(a3, 'choose');
  await shot(a3, 'flow-choose');
  await click(a3, buttonNamed('Cloud backup'));
  await waitStep(a3, 'service');
  expect(await progress(a3)).toBe('Service');
  // The reload after the setup keeps the cloud restore.
  await pasteSetupCode(a3, code);
  expect([await progress(a3), await a3.evaluate<string>('editor', `return document.querySelector('.page-title').textContent;`)]).toEqual(['Sign in', 'Restore a backup']);
  await signInByCode(a3, aEmail, 'approve');
  expect(await progress(a3)).toBe('Unlock');
  await shot(a3, 'flow-unlock');
  await type(a3, fieldNamed('Pair recovery code'), `  ${pairCode} `);
  await click(a3, buttonNamed('Unlock backup'));
  await waitFor('the authenticator panel', () => a3.evaluate<boolean>('editor', `return !!document.querySelector('.auth-panel input');`));
  await verifyAuthenticator(a3, secret);
  await waitFor('the pet restored', () => a3.evaluate<boolean>('editor', `return [...document.querySelectorAll('#connect-pair h3')].some((h) => h.textContent === 'Your pet and history are ready');`), 30_000).catch(async (e: unknown) => {
    await shot(a3, 'flow-DEBUG');
    throw new Error(`${String(e)}: ${await statusText(a3)} / ${await step(a3)} / ${await a3.evaluate<string>('editor', "return document.getElementById('connect-pair').innerText.slice(0, 600);")}`);
  });
  expect(await progress(a3)).toBe('Ready');
  expect(await a3.evaluate<string>('editor', `return JSON.parse(localStorage.getItem('nibbo.cfg')).name;`)).toBe('Mochi');
  await shot(a3, 'flow-restored');
  // The editor took the restored pet: its name beside the preview and in the window title.
  expect(await a3.evaluate<string[]>('editor', `return [document.getElementById('petname').textContent, document.title];`)).toEqual(['Mochi', 'Pomu - Mochi']);
});
