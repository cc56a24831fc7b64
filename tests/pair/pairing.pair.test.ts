// Two owners on two desktops pair their pets on the Connect page by clicks; A
// approves a second computer of its own after comparing codes and finds its
// pet restored there, revokes it, protects the pair with a recovery code and
// brings a third computer in with it, keeps a backup file that a fresh
// computer opens, deletes the shared archive, and ends the pairing, which
// both sides see. The relay's files hold none of the owners' texts.
import { expect, it } from 'vitest';
import { buttonNamed } from '../host/connectDriver';
import { waitFor } from '../host/desktop';
import { usePairRig, type Computer } from './rig';

const rig = usePairRig();
const stamp = Date.now();
const aEmail = `owner.${stamp}@example.test`;
const bEmail = `partner.${stamp}@example.test`;
const PET_NAME = 'Biscuit Starling';
const OWNER_NAME = 'Marguerite Okonkwo';
const NOTE = 'The spare key is under the third flowerpot';
let a: Computer;
let b: Computer;

const profile = (c: Computer) => rig.inPet<{ trusted: boolean; pair: string | null; root: boolean } | null>(c, 'const p = await devices.profile(); return p && { trusted: p.trusted, pair: p.pair ?? null, root: !!p.root };');
const petName = (c: Computer) => c.host.evaluate<string>('main', 'return globalThis.__pomuDesk.cfg().name;');

it('pairs two owners on two computers by clicks on their Connect pages', async () => {
  a = await rig.computer('a', aEmail, { aal2: true });
  b = await rig.computer('b', bEmail);
  // A's pet has a name of its own and knows its owner's: both travel only sealed.
  await a.host.evaluate('main', `const d = globalThis.__pomuDesk; localStorage.setItem('nibbo.cfg', JSON.stringify({ ...d.cfg(), name: ${JSON.stringify(PET_NAME)}, owner: ${JSON.stringify(OWNER_NAME)} })); d.checkConfig(); return 0;`);
  await waitFor('the renamed pet', async () => (await petName(a)) === PET_NAME);
  await rig.pair(a, b);
  const [pa, pb] = [await profile(a), await profile(b)];
  expect(pa).toMatchObject({ trusted: true, root: true });
  expect(pb).toMatchObject({ trusted: true, root: true, pair: pa!.pair });
  expect(await a.host.evaluate<string>('editor', `return document.querySelector('#connect-pair .partner').textContent;`)).toBe(bEmail);
  expect(await b.host.evaluate<string>('editor', `return document.querySelector('#connect-pair .partner').textContent;`)).toBe(aEmail);
  await a.drive.shot(a.host, 'pair-a-ready');
  await b.drive.shot(b.host, 'pair-b-ready');
});

let a2: Computer;
it("approves A's second computer after its codes match, restores A's pet there, and locks it out once revoked", async () => {
  // A's pet is in the cloud backup once A's computer has synced.
  await rig.inPet(a, 'await m.pageArchive(m.MESSAGE_RULES).syncRun(await devices.profile()); return 0;');
  a2 = await rig.computer('b', aEmail);
  await rig.connectPage(a2);
  await a2.drive.waitStep(a2.host, 'approve');
  const shown = await a2.host.evaluate<string>('editor', `return document.querySelector('.own-code .device-code').getAttribute('aria-label');`);
  const code = /(\d{5} \d{5} \d{5} \d{5})$/.exec(shown)?.[1];
  expect(code).toBeDefined();
  await waitFor('the computer waiting on the owner', () => a.host.evaluate<boolean>('editor', `return !!document.querySelector('#computer-approval .device-code');`), 30_000);
  expect(await a.host.evaluate<string>('editor', `return document.querySelector('#computer-approval .device-code').getAttribute('aria-label');`)).toBe(`Verification code: ${code}`);
  await a.drive.click(a.host, buttonNamed('Approve computer'));
  await a.drive.click(a.host, buttonNamed('Codes match, approve'));
  await a.drive.waitStatus(a.host, 'Computer approved.');
  await a2.drive.waitStep(a2.host, 'ready');
  expect(await profile(a2)).toMatchObject({ trusted: true, root: true });
  // The owner's pet comes to the new computer from the archive.
  await expect.poll(() => petName(a2)).toBe(PET_NAME);
  await a2.drive.shot(a2.host, 'pair-a2-approved');

  const device = await rig.inPet<{ id: string; credential: string; publicKey: string }>(a2, 'const d = (await devices.profile()).device; return { id: d.id, credential: d.credential, publicKey: d.publicKey };');
  if (!(await a.host.evaluate<boolean>('editor', `return document.querySelector('#manage')?.open === true;`))) await a.drive.click(a.host, buttonNamed('Manage backup and computers'));
  await a.drive.click(a.host, `document.querySelector('#manage .device.trusted[data-device="${device.id}"] button')`);
  await a.drive.click(a.host, buttonNamed('Revoke computer', `document.querySelector('#manage .confirm-bar')`));
  await a.drive.waitStatus(a.host, 'Computer revoked.');
  expect(await rig.inPet<string>(a2, `try { await devices.relay.call('ticket-mint', {}, ${JSON.stringify(device)}); return 'minted'; } catch (e) { return e.code; }`)).toBe('device_required');
  await a2.drive.waitStep(a2.host, 'approve');
  expect(await profile(a2)).toMatchObject({ trusted: false, root: false });
  await rig.close(a2);
});

it('brings a third computer of A in with the pair recovery code, and opens a backup file on a computer that never signed in', async () => {
  await rig.verifiedNow(a);
  const code = await rig.inPet<string>(a, 'const code = m.makeRecoveryCode(); await m.setPairRecoveryCode(devices, code); return code;');
  const a3 = await rig.computer('b', aEmail, { aal2: true });
  const recovered = await rig.inPet<{ trusted: boolean; root: boolean }>(a3, `const p = await m.recoverWithCode(devices, ${JSON.stringify(code)}); return { trusted: p.trusted, root: !!p.root };`);
  expect(recovered).toEqual({ trusted: true, root: true });
  expect(await profile(a3)).toMatchObject({ trusted: true, root: true, pair: (await profile(a))!.pair });
  await rig.close(a3);

  // A backup file from A's computer, with a note in the shared history, opened with its code on a computer of nobody's.
  const file = await rig.inPet<{ text: string; code: string }>(
    a,
    `const archive = m.pageArchive(m.MESSAGE_RULES); const p = await devices.profile();
     archive.queue({ k: 'note', t: ${JSON.stringify(NOTE)} }); await archive.syncRun(p);
     const out = await m.exportBackup(archive, p, Date.now());
     return { text: await out.file.blob.text(), code: out.code };`,
  );
  rig.figures.messages++;
  const fresh = await rig.computer('b', `nobody.${stamp}@example.test`, { signedOut: true });
  const imported = await rig.inPet<{ n: number; notes: string[] }>(
    fresh,
    `const secrets = devices.profiles.secrets; const archive = m.pageArchive(m.MESSAGE_RULES);
     const n = await m.importBackup({ account: m.pageAccount(), db: m.pageCloudDb(), store: localStorage, secrets, archive }, new Blob([${JSON.stringify(file.text)}]), ${JSON.stringify(file.code)});
     const view = await m.importedHistoryPage(archive, secrets);
     return { n, notes: view.events.filter((e) => e.message.k === 'note').map((e) => e.message.t) };`,
  );
  expect(imported).toEqual({ n: 1, notes: [NOTE] });
  await expect.poll(() => petName(fresh)).toBe(PET_NAME);
  await rig.close(fresh);
});

it("deletes the shared archive, keeps the pairing, and ends it on both computers; the relay's files hold none of the owners' texts", async () => {
  const history = (c: Computer) =>
    rig.inPet<string[]>(c, `const ar = m.pageArchive(m.MESSAGE_RULES); const p = await devices.profile(); await ar.refreshHistory(p);
      return (await ar.historyPage(p, ar.scopeOf(p))).events.map((e) => e.message.t ?? e.message.k);`);
  expect(await history(b)).toContain(NOTE);
  await rig.inPet(a, 'await m.pageArchive(m.MESSAGE_RULES).deleteArchive(await devices.profile()); return 0;');
  // Gone for both accounts; the pairing stays.
  expect(await history(a)).toEqual([]);
  expect(await history(b)).toEqual([]);
  expect(await profile(a)).toMatchObject({ trusted: true });
  expect(await profile(b)).toMatchObject({ trusted: true });

  if (!(await a.host.evaluate<boolean>('editor', `return document.querySelector('#manage')?.open === true;`))) await a.drive.click(a.host, buttonNamed('Manage backup and computers'));
  await a.drive.click(a.host, buttonNamed('End pairing'));
  await a.drive.click(a.host, buttonNamed('End pairing and delete shared archive'));
  await a.drive.waitStatus(a.host, 'Pairing ended. Your local pet is still here.');
  await a.drive.waitStep(a.host, 'connect');
  await b.drive.waitStep(b.host, 'connect');
  expect(await rig.inPet(b, 'return [await devices.profile(), localStorage.getItem("nibbo.cloud.profile")];')).toEqual([null, null]);
  await b.drive.shot(b.host, 'pair-b-ended');
  expect(rig.leaks([PET_NAME, OWNER_NAME, NOTE])).toEqual([]);
});
