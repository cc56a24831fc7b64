// The Connect page in real programs, driven by real clicks and typing: two
// accounts pair through it, a further computer of one account waits with its
// verification code, the owner approves it after seeing the same code, and
// revoking it locks it out of the relay.
import { expect, it } from 'vitest';
import { useCloudServices } from './cloudCode';
import { waitFor } from './desktop';
import { type Host, newProfile } from './host';
import { useTestDesktop } from './testDesktop';

const testDesktop = useTestDesktop({ width: 1280, height: 800 });
const cloud = useCloudServices();
const inPet = cloud.inPet;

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

/** The step the Connect page shows. */
const step = (h: Host) => h.evaluate<string>('editor', `return document.getElementById('connect-pair').dataset.step;`);
const waitStep = (h: Host, want: string, ms = 30_000) => waitFor(`step ${want}`, async () => ((await step(h).catch(() => '')) === want ? true : undefined), ms);
const statusText = (h: Host) => h.evaluate<string>('editor', `return document.getElementById('connect-status').textContent;`);

/** Raises the editor of `h` above the others. */
async function raise(h: Host): Promise<number> {
  const xid = (await h.window('editor'))!.xid!;
  await testDesktop.desktop.x('xdotool', 'windowactivate', '--sync', String(xid)).catch(() => '');
  return xid;
}

/** Clicks the element that `find` (an expression over `document`) names, scrolled into view, with the real pointer. */
async function click(h: Host, find: string): Promise<void> {
  const xid = await raise(h);
  const box = await waitFor('the element to click', () =>
    h.evaluate<{ x: number; y: number; width: number; height: number } | null>(
      'editor',
      `const e = (${find}); if (!e || e.disabled) return null; e.scrollIntoView({ block: 'center' });
       const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };`,
    ),
  );
  const w = testDesktop.desktop.geometry(xid);
  await testDesktop.desktop.x('xdotool', 'mousemove', String(Math.round(w.x + box.x + box.width / 2)), String(Math.round(w.y + box.y + box.height / 2)), 'click', '1');
}
const buttonNamed = (text: string, within = 'document') => `[...${within}.querySelectorAll('button, summary')].find((b) => b.textContent === ${JSON.stringify(text)})`;

async function shot(h: Host, name: string): Promise<void> {
  await raise(h);
  // The raised window has drawn once its page answers after the raise.
  await h.evaluate('editor', 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
  testDesktop.shot(`connect-${name}`);
}

it('pairs two accounts by clicks, approves a further computer whose code matches, and locks out a revoked one', async () => {
  const aEmail = `owner.${Date.now()}@example.test`;
  console.log('STEP 1', 'const aEmail = `owner.${Date.now()}@example.test`;', Date.now());
  const bEmail = `partner.${Date.now()}@example.test`;
  console.log('STEP 2', 'const bEmail = `partner.${Date.now()}@example.test`;', Date.now());
  const a = await computer(aEmail, true);
  console.log('STEP 3', 'const a = await computer(aEmail, true);', Date.now());
  const b = await computer(bEmail);
  console.log('STEP 4', 'const b = await computer(bEmail);', Date.now());
  expect(await step(a)).toBe('connect');
  console.log('STEP 5', "expect(await step(a)).toBe('connect');", Date.now());
  await shot(a, 'invite');
  console.log('STEP 6', "await shot(a, 'invite');", Date.now());

  // A invites B by typing B's address.
  await click(a, `document.querySelector('#connect-pair input[type=email]')`);
  console.log('STEP 7', "await click(a, `document.querySelector('#connect-pair input[", Date.now());
  await testDesktop.desktop.x('xdotool', 'type', '--delay', '10', bEmail);
  console.log('STEP 8', "await testDesktop.desktop.x('xdotool', 'type', '--delay', '1", Date.now());
  await click(a, buttonNamed('Send request'));
  console.log('STEP 9', "await click(a, buttonNamed('Send request'));", Date.now());
  await waitFor('the request sent', async () => ((await statusText(a)) === 'Request sent. Your partner can accept it when they sign in.' ? true : undefined));
  console.log('STEP 10', "await waitFor('the request sent', async () => ((await status", Date.now());
  await waitFor('the outgoing request', () => a.evaluate<boolean>('editor', `return document.querySelector('#connect-pair .recipient')?.textContent === ${JSON.stringify(bEmail)};`));
  console.log('STEP 11', "await waitFor('the outgoing request', () => a.evaluate<boole", Date.now());
  await shot(a, 'request-sent');
  console.log('STEP 12', "await shot(a, 'request-sent');", Date.now());

  // B sees it at its next refresh and accepts.
  await waitFor('the incoming request', () => b.evaluate<boolean>('editor', `return !!document.querySelector('.connection-request');`), 30_000);
  console.log('STEP 13', "await waitFor('the incoming request', () => b.evaluate<boole", Date.now());
  expect(await b.evaluate<string>('editor', `return document.querySelector('.connection-request .lead').textContent;`)).toBe(`${aEmail} wants to connect with you.`);
  console.log('STEP 14', "expect(await b.evaluate<string>('editor', `return document.q", Date.now());
  await shot(b, 'incoming');
  console.log('STEP 15', "await shot(b, 'incoming');", Date.now());
  await click(b, buttonNamed('Accept request'));
  console.log('STEP 16', "await click(b, buttonNamed('Accept request'));", Date.now());

  // A's refresh approves B's first computer; B's refresh then finishes its side.
  await waitStep(a, 'ready');
  console.log('STEP 17', "await waitStep(a, 'ready');", Date.now());
  await waitStep(b, 'ready');
  console.log('STEP 18', "await waitStep(b, 'ready');", Date.now());
  expect(await a.evaluate<string>('editor', `return document.querySelector('#connect-pair .partner').textContent;`)).toBe(bEmail);
  console.log('STEP 19', "expect(await a.evaluate<string>('editor', `return document.q", Date.now());
  expect(await b.evaluate<string>('editor', `return document.querySelector('#connect-pair .partner').textContent;`)).toBe(aEmail);
  console.log('STEP 20', "expect(await b.evaluate<string>('editor', `return document.q", Date.now());
  await shot(a, 'connected');
  console.log('STEP 21', "await shot(a, 'connected');", Date.now());

  // A further computer of A's account asks to join and shows its code.
  const a2 = await computer(aEmail);
  console.log('STEP 22', 'const a2 = await computer(aEmail);', Date.now());
  await waitStep(a2, 'approve');
  console.log('STEP 23', "await waitStep(a2, 'approve');", Date.now());
  const shown = await a2.evaluate<string>('editor', `return document.querySelector('.own-code .device-code').getAttribute('aria-label');`);
  console.log('STEP 24', "const shown = await a2.evaluate<string>('editor', `return do", Date.now());
  const code = /(\d{5} \d{5} \d{5} \d{5})$/.exec(shown)?.[1];
  console.log('STEP 25', 'const code = /(\\d{5} \\d{5} \\d{5} \\d{5})$/.exec(shown)?.[1];', Date.now());
  expect(code).toBeDefined();
  console.log('STEP 26', 'expect(code).toBeDefined();', Date.now());
  await shot(a2, 'waiting-code');
  console.log('STEP 27', "await shot(a2, 'waiting-code');", Date.now());
  const oldDevice = await inPet<{ id: string; credential: string; publicKey: string }>(a2, 'const d = (await devices.profile()).device; return { id: d.id, credential: d.credential, publicKey: d.publicKey };');
  console.log('STEP 28', 'const oldDevice = await inPet<{ id: string; credential: stri', Date.now());

  // The owner's computer lists it with the same code and approves after confirming.
  await waitFor('the computer waiting on the owner', () => a.evaluate<boolean>('editor', `return !!document.querySelector('#computer-approval .device-code');`), 30_000);
  console.log('STEP 29', "await waitFor('the computer waiting on the owner', () => a.e", Date.now());
  expect(await a.evaluate<string>('editor', `return document.querySelector('#computer-approval .device-code').getAttribute('aria-label');`)).toBe(`Verification code: ${code}`);
  console.log('STEP 30', "expect(await a.evaluate<string>('editor', `return document.q", Date.now());
  await shot(a, 'approval');
  console.log('STEP 31', "await shot(a, 'approval');", Date.now());
  await click(a, buttonNamed('Approve computer'));
  console.log('STEP 32', "await click(a, buttonNamed('Approve computer'));", Date.now());
  await waitFor('the confirm bar', () => a.evaluate<boolean>('editor', `return !!document.querySelector('#computer-approval .confirm-bar');`));
  console.log('STEP 33', "await waitFor('the confirm bar', () => a.evaluate<boolean>('", Date.now());
  await shot(a, 'approval-confirm');
  console.log('STEP 34', "await shot(a, 'approval-confirm');", Date.now());
  await click(a, buttonNamed('Codes match, approve'));
  console.log('STEP 35', "await click(a, buttonNamed('Codes match, approve'));", Date.now());
  await waitFor('approved', async () => ((await statusText(a)) === 'Computer approved.' ? true : undefined));
  console.log('STEP 36', "await waitFor('approved', async () => ((await statusText(a))", Date.now());
  await waitStep(a2, 'ready');
  console.log('STEP 37', "await waitStep(a2, 'ready');", Date.now());
  expect(await inPet(a2, 'const p = await devices.profile(); return [p.trusted, p.root === undefined];')).toEqual([true, false]);
  console.log('STEP 38', "expect(await inPet(a2, 'const p = await devices.profile(); r", Date.now());
  await shot(a2, 'approved');
  console.log('STEP 39', "await shot(a2, 'approved');", Date.now());

  // The owner revokes it from the trusted computers.
  await click(a, buttonNamed('Manage backup and computers'));
  console.log('STEP 40', "await click(a, buttonNamed('Manage backup and computers'));", Date.now());
  await waitFor('the trusted computers', () => a.evaluate<number>('editor', `return document.querySelectorAll('#manage .device.trusted').length;`).then((n) => (n === 3 ? n : undefined)));
  console.log('STEP 41', "await waitFor('the trusted computers', () => a.evaluate<numb", Date.now());
  await shot(a, 'trusted');
  console.log('STEP 42', "await shot(a, 'trusted');", Date.now());
  await click(a, `document.querySelector('#manage .device.trusted[data-device="${oldDevice.id}"] button')`);
  console.log('STEP 43', "await click(a, `document.querySelector('#manage .device.trus", Date.now());
  await click(a, buttonNamed('Revoke computer', `document.querySelector('#manage .confirm-bar')`));
  console.log('STEP 44', "await click(a, buttonNamed('Revoke computer', `document.quer", Date.now());
  await waitFor('revoked', async () => ((await statusText(a)) === 'Computer revoked.' ? true : undefined));
  console.log('STEP 45', "await waitFor('revoked', async () => ((await statusText(a)) ", Date.now());
  const locked = await inPet<string>(a2, `try { await devices.relay.call('ticket-mint', {}, ${JSON.stringify(oldDevice)}); return 'minted'; } catch (e) { return e.code; }`);
  console.log('STEP 46', 'const locked = await inPet<string>(a2, `try { await devices.', Date.now());
  expect(locked).toBe('device_required');
  console.log('STEP 47', "expect(locked).toBe('device_required');", Date.now());
  // The revoked computer keeps no key to the archive and waits for a new approval.
  await waitStep(a2, 'approve');
  console.log('STEP 48', "await waitStep(a2, 'approve');", Date.now());
  expect(await inPet(a2, 'const p = await devices.profile(); return [p.trusted, p.root ?? null, p.device.id === ' + JSON.stringify(oldDevice.id) + '];')).toEqual([false, null, false]);
  console.log('STEP 49', "expect(await inPet(a2, 'const p = await devices.profile(); r", Date.now());
  await shot(a2, 'revoked');
  console.log('STEP 50', "await shot(a2, 'revoked');", Date.now());

  // Ending the pairing behind its confirm bar takes both accounts back to inviting.
  await raise(a);
  console.log('STEP 51', 'await raise(a);', Date.now());
  await waitFor('the manage fold-out', () => a.evaluate<boolean>('editor', `return !!document.querySelector('#manage');`));
  console.log('STEP 52', "await waitFor('the manage fold-out', () => a.evaluate<boolea", Date.now());
  if (!(await a.evaluate<boolean>('editor', `return document.querySelector('#manage').open;`))) await click(a, buttonNamed('Manage backup and computers'));
  console.log('STEP 53', "if (!(await a.evaluate<boolean>('editor', `return document.q", Date.now());
  await click(a, buttonNamed('End pairing'));
  console.log('STEP 54', "await click(a, buttonNamed('End pairing'));", Date.now());
  await shot(a, 'end-confirm');
  console.log('STEP 55', "await shot(a, 'end-confirm');", Date.now());
  await click(a, buttonNamed('End pairing and delete shared archive'));
  console.log('STEP 56', "await click(a, buttonNamed('End pairing and delete shared ar", Date.now());
  await waitFor('pairing ended', async () => ((await statusText(a)) === 'Pairing ended. Your local pet is still here.' ? true : undefined));
  console.log('STEP 57', "await waitFor('pairing ended', async () => ((await statusTex", Date.now());
  await waitStep(a, 'connect');
  console.log('STEP 58', "await waitStep(a, 'connect');", Date.now());
  await waitStep(b, 'connect');
  console.log('STEP 59', "await waitStep(b, 'connect');", Date.now());
  expect(await inPet(b, 'return [await devices.profile(), localStorage.getItem("nibbo.cloud.profile")];')).toEqual([null, null]);
  console.log('STEP 60', "expect(await inPet(b, 'return [await devices.profile(), loca", Date.now());
});
