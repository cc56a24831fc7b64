// The archive and backups in the real program's pet window (WebKitGTK's
// Web Crypto, IndexedDB and storage): two programs pair through the relay
// and carry a note through their archives, and a program that never signed
// in imports a backup file made by another implementation, its imported
// root sealed by the host's local_secret.
import { expect, it } from 'vitest';
import vectors from '../../pages/cloud/archive/vectors.json';
import { petProgram, useCloudServices } from './cloudCode';
import { type Host, newProfile } from './host';
import { useTestDesktop } from './testDesktop';

const testDesktop = useTestDesktop();
const cloud = useCloudServices();

/** Runs `body` in the pet window with the cloud code as `m`, this page's devices and archive. */
const run = <T>(h: Host, body: string) =>
  h.evaluate<T>('main', `if (!globalThis.__pomuCloud) { ${cloud.code}; globalThis.__pomuCloud = __pomuCloud; }
    const m = globalThis.__pomuCloud;
    if (!globalThis.__pomuArchive) {
      const devices = m.pageDevices();
      globalThis.__pomuArchive = new m.Archive({ account: devices.account, relay: devices.relay, db: m.pageCloudDb(), store: localStorage, rules: m.MESSAGE_RULES });
    }
    const devices = m.pageDevices(); const archive = globalThis.__pomuArchive; ${body}`);

const program = (home: string) => petProgram(testDesktop, home);
const signedIn = (home: string, email: string) => cloud.signedIn(testDesktop, home, email);

it('carries a note from one program to the other through their archives, once', async () => {
  const aEmail = `a.${Date.now()}@example.test`;
  const bEmail = `b.${Date.now()}@example.test`;
  const a = await signedIn(newProfile(), aEmail);
  const b = await signedIn(newProfile(), bEmail);
  await run(a, `await devices.sendConnectionRequest(${JSON.stringify(bEmail)}); return true;`);
  const id = await run<string>(b, 'return (await devices.connectionState()).remote.incoming[0].id;');
  await run(b, `await devices.acceptConnectionRequest(${JSON.stringify(id)}); return true;`);
  await run(a, 'await devices.refreshConnection(); return true;');
  await run(b, 'await devices.refreshConnection(); await archive.restoreOrKeep(await devices.profile(), false); return true;');
  await run(a, 'await devices.refreshConnection(); await archive.restoreOrKeep(await devices.profile(), false); return true;');

  expect(await run(a, `return !!archive.queue({ k: 'note', t: 'hello from the program' });`)).toBe(true);
  await run(a, 'await archive.syncRun(await devices.profile()); return true;');
  const got = await run<string[]>(
    b,
    `const got = [];
     const deliver = m.deliverOnce(localStorage, (message) => void got.push(message.t));
     const p = await devices.profile();
     await archive.syncRun(p, { deliver });
     await archive.syncRun(p, { deliver });
     return got;`,
  );
  expect(got).toEqual(['hello from the program']);
  const notes = await run<{ delivery: string }[]>(a, 'return archive.ownOutgoingNotes(await devices.profile());');
  expect(notes.map((n) => n.delivery)).toEqual(['Sent']);
});

it('imports a backup file made by another implementation, with the imported root sealed by the host', async () => {
  const h = await program(newProfile());
  const result = await run<{ n: number; stored: string; events: string[]; partner: string | null }>(
    h,
    `const v = ${JSON.stringify(vectors)};
     const secrets = devices.profiles.secrets;
     const options = { account: m.pageAccount(), db: m.pageCloudDb(), store: localStorage, secrets, archive };
     const n = await m.importBackup(options, new Blob([v.backup.file]), v.backup.code);
     const stored = await m.pageCloudDb().run(['profiles'], 'readonly', (tx) => m.requested(tx.objectStore('profiles').get('portable')));
     const view = await m.importedHistoryPage(archive, secrets);
     return { n, stored: JSON.stringify(stored), events: view.events.map((e) => e.message.k), partner: localStorage.getItem('nibbo.partner') };`,
  );
  expect(result.n).toBe(3);
  expect(result.events).toEqual(['mood', 'gift', 'note']);
  expect(JSON.parse(result.partner!)).toEqual({ mood: 'happy' });
  const stored = JSON.parse(result.stored) as Record<string, unknown>;
  expect(stored).toMatchObject({ pair: vectors.pair, account: vectors.account, portable: true, protectedSecrets: expect.any(String) });
  expect(stored.root).toBeUndefined();
});
