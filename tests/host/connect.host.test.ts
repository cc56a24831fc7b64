// The Connect page in real programs, driven by real clicks and typing: two
// accounts pair through it, a further computer of one account waits with its
// verification code, the owner approves it after seeing the same code, and
// revoking it locks it out of the relay.
import { expect, it } from 'vitest';
import { useCloudServices } from './cloudCode';
import { buttonNamed, connectDriver } from './connectDriver';
import { waitFor } from './desktop';
import { type Host, newProfile } from './host';
import { useTestDesktop } from './testDesktop';

const testDesktop = useTestDesktop({ width: 1280, height: 800 });
const cloud = useCloudServices();
/**
 * Runs `body` in the pet window. The pet window reloads whenever the editor
 * changes the active pair (pairing, approval, revocation, ending), and a
 * query that was under way when it did is asked again of the new page.
 */
async function inPet<T>(h: Host, body: string): Promise<T> {
  for (let tries = 1; ; tries++) {
    try {
      return await cloud.inPet<T>(h, body);
    } catch (e) {
      if (tries >= 3 || !/no longer reachable/.test(String(e))) throw e;
      await waitFor('the reloaded pet page', () => h.evaluate<boolean>('main', "return document.readyState === 'complete';").catch(() => false));
    }
  }
}

/** A program on a profile of its own, signed in as `email`, with its editor open on Connect at the smallest size. */
async function computer(email: string, aal2 = false): Promise<Host> {
  const { auth, relay } = cloud;
  const h = await testDesktop.start(newProfile());
  await waitFor('pet page', () => h.evaluate<boolean>('main', `return location.origin === 'nibbo://app' && document.readyState === 'complete'`).catch(() => false));
  const service = JSON.stringify({ relay: relay.url, auth: auth.origin, key: auth.key, label: 'Local' });
  await h.evaluate('main', `localStorage.setItem('nibbo.cloud.service', ${JSON.stringify(service)}); return true;`);
  // The pet window reloads for a new service and a new account; the sign-in is retried until it holds.
  await waitFor('signed in', async () => {
    await inPet(h, `await m.pageAccount().storeTokens(${JSON.stringify(auth.signIn(email, { aal2 }))}, ${JSON.stringify(email)}); return true;`).catch(() => false);
    return h.evaluate<boolean>('main', `return JSON.parse(localStorage.getItem('nibbo.cloud.session') || '{}').email === ${JSON.stringify(email)};`).catch(() => false);
  });
  await h.openEditor(null);
  await waitFor('the Connect page', () => h.evaluate<boolean>('editor', `return !!document.querySelector('#connect-pair[data-step]');`).catch(() => false));
  const xid = (await h.window('editor'))!.xid!;
  await testDesktop.desktop.x('xdotool', 'windowsize', String(xid), '760', '540');
  await waitFor('the smallest editor', () => h.evaluate<boolean>('editor', 'return innerWidth === 760 && innerHeight === 540;'));
  return h;
}

const { step, waitStep, statusText, raise, click, shot } = connectDriver(testDesktop);

it('pairs two accounts by clicks, approves a further computer whose code matches, and locks out a revoked one', async () => {
  const aEmail = `owner.${Date.now()}@example.test`;
  const bEmail = `partner.${Date.now()}@example.test`;
  const a = await computer(aEmail, true);
  const b = await computer(bEmail);
  expect(await step(a)).toBe('connect');
  await shot(a, 'invite');

  // A invites B by typing B's address.
  await click(a, `document.querySelector('#connect-pair input[type=email]')`);
  await testDesktop.desktop.x('xdotool', 'type', '--delay', '10', bEmail);
  await click(a, buttonNamed('Send request'));
  await waitFor('the request sent', async () => ((await statusText(a)) === 'Request sent. Your partner can accept it when they sign in.' ? true : undefined));
  await waitFor('the outgoing request', () => a.evaluate<boolean>('editor', `return document.querySelector('#connect-pair .recipient')?.textContent === ${JSON.stringify(bEmail)};`));
  await shot(a, 'request-sent');

  // B sees it at its next refresh and accepts.
  await waitFor('the incoming request', () => b.evaluate<boolean>('editor', `return !!document.querySelector('.connection-request');`), 30_000);
  expect(await b.evaluate<string>('editor', `return document.querySelector('.connection-request .lead').textContent;`)).toBe(`${aEmail} wants to connect with you.`);
  await shot(b, 'incoming');
  await click(b, buttonNamed('Accept request'));

  // A's refresh approves B's first computer; B's refresh then finishes its side.
  await waitStep(a, 'ready');
  await waitStep(b, 'ready');
  expect(await a.evaluate<string>('editor', `return document.querySelector('#connect-pair .partner').textContent;`)).toBe(bEmail);
  expect(await b.evaluate<string>('editor', `return document.querySelector('#connect-pair .partner').textContent;`)).toBe(aEmail);
  await shot(a, 'connected');

  // A further computer of A's account asks to join and shows its code.
  const a2 = await computer(aEmail);
  await waitStep(a2, 'approve');
  const shown = await a2.evaluate<string>('editor', `return document.querySelector('.own-code .device-code').getAttribute('aria-label');`);
  const code = /(\d{5} \d{5} \d{5} \d{5})$/.exec(shown)?.[1];
  expect(code).toBeDefined();
  await shot(a2, 'waiting-code');
  const oldDevice = await inPet<{ id: string; credential: string; publicKey: string }>(a2, 'const d = (await devices.profile()).device; return { id: d.id, credential: d.credential, publicKey: d.publicKey };');

  // The owner's computer lists it with the same code and approves after confirming.
  await waitFor('the computer waiting on the owner', () => a.evaluate<boolean>('editor', `return !!document.querySelector('#computer-approval .device-code');`), 30_000);
  expect(await a.evaluate<string>('editor', `return document.querySelector('#computer-approval .device-code').getAttribute('aria-label');`)).toBe(`Verification code: ${code}`);
  await shot(a, 'approval');
  await click(a, buttonNamed('Approve computer'));
  await waitFor('the confirm bar', () => a.evaluate<boolean>('editor', `return !!document.querySelector('#computer-approval .confirm-bar');`));
  await shot(a, 'approval-confirm');
  await click(a, buttonNamed('Codes match, approve'));
  await waitFor('approved', async () => ((await statusText(a)) === 'Computer approved.' ? true : undefined));
  await waitStep(a2, 'ready');
  expect(await inPet(a2, 'const p = await devices.profile(); return [p.trusted, p.root === undefined];')).toEqual([true, false]);
  await shot(a2, 'approved');

  // The owner revokes it from the trusted computers.
  await click(a, buttonNamed('Manage backup and computers'));
  await waitFor('the trusted computers', () => a.evaluate<number>('editor', `return document.querySelectorAll('#manage .device.trusted').length;`).then((n) => (n === 3 ? n : undefined)));
  await shot(a, 'trusted');
  await click(a, `document.querySelector('#manage .device.trusted[data-device="${oldDevice.id}"] button')`);
  await click(a, buttonNamed('Revoke computer', `document.querySelector('#manage .confirm-bar')`));
  await waitFor('revoked', async () => ((await statusText(a)) === 'Computer revoked.' ? true : undefined));
  const locked = await inPet<string>(a2, `try { await devices.relay.call('ticket-mint', {}, ${JSON.stringify(oldDevice)}); return 'minted'; } catch (e) { return e.code; }`);
  expect(locked).toBe('device_required');
  // The revoked computer keeps no key to the archive and waits for a new approval.
  await waitStep(a2, 'approve');
  expect(await inPet(a2, 'const p = await devices.profile(); return [p.trusted, p.root ?? null, p.device.id === ' + JSON.stringify(oldDevice.id) + '];')).toEqual([false, null, false]);
  await shot(a2, 'revoked');

  // Ending the pairing behind its confirm bar takes both accounts back to inviting.
  await raise(a);
  await waitFor('the manage fold-out', () => a.evaluate<boolean>('editor', `return !!document.querySelector('#manage');`));
  if (!(await a.evaluate<boolean>('editor', `return document.querySelector('#manage').open;`))) await click(a, buttonNamed('Manage backup and computers'));
  await click(a, buttonNamed('End pairing'));
  await shot(a, 'end-confirm');
  await click(a, buttonNamed('End pairing and delete shared archive'));
  await waitFor('pairing ended', async () => ((await statusText(a)) === 'Pairing ended. Your local pet is still here.' ? true : undefined));
  await waitStep(a, 'connect');
  await waitStep(b, 'connect');
  expect(await inPet(b, 'return [await devices.profile(), localStorage.getItem("nibbo.cloud.profile")];')).toEqual([null, null]);
});
