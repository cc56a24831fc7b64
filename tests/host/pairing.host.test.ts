// Two programs pair through the relay: the pages' device code run inside each
// real program's pet window (WebKitGTK's Web Crypto and IndexedDB), every
// pair secret sealed by the host's local_secret and opened again after a
// restart, and the sealing operations checked there against the vectors of
// another implementation.
import { expect, it } from 'vitest';
import vectors from '../../pages/cloud/seal/vectors.json';
import { petProgram, useCloudServices } from './cloudCode';
import { newProfile } from './host';
import { useTestDesktop } from './testDesktop';

const testDesktop = useTestDesktop();
const cloud = useCloudServices();
const run = cloud.inPet;

const program = (home: string) => petProgram(testDesktop, home);
const signedIn = (home: string, email: string) => cloud.signedIn(testDesktop, home, email);

it('pairs two programs with every pair secret sealed by the host, and opens them again after a restart', async () => {
  const aEmail = `a.${Date.now()}@example.test`;
  const bEmail = `b.${Date.now()}@example.test`;
  const homeB = newProfile();
  const a = await signedIn(newProfile(), aEmail);
  let b = await signedIn(homeB, bEmail);
  await run(a, `await devices.sendConnectionRequest(${JSON.stringify(bEmail)}); return true;`);
  const id = await run<string>(b, 'return (await devices.connectionState()).remote.incoming[0].id;');
  await run(b, `await devices.acceptConnectionRequest(${JSON.stringify(id)}); return true;`);
  await run(a, 'await devices.refreshConnection(); return true;');
  await run(b, 'await devices.refreshConnection(); return true;');
  const rootA = await run<string>(a, 'return (await devices.profile()).root;');
  const seen = await run<{ trusted: boolean; root: string; credential: string; stored: string }>(
    b,
    `const p = await devices.profile();
     const stored = await m.pageCloudDb().run(['profiles'], 'readonly', (tx) => m.requested(tx.objectStore('profiles').get(devices.keyOf(p.account))));
     return { trusted: p.trusted, root: p.root, credential: p.device.credential, stored: JSON.stringify(stored) };`,
  );
  expect(seen.trusted).toBe(true);
  expect(seen.root).toBe(rootA);
  const stored = JSON.parse(seen.stored) as Record<string, unknown>;
  expect(Object.keys(stored.device as object).sort()).toEqual(['id', 'publicKey']);
  expect(typeof stored.protectedSecrets).toBe('string');
  expect(seen.stored).not.toContain(rootA);
  expect(seen.stored).not.toContain(seen.credential);

  await b.quit(0);
  b = await program(homeB);
  expect(await run(b, 'const p = await devices.profile(); return [p.trusted, p.root];')).toEqual([true, rootA]);
});

it('seals and opens in the program as the other implementation does', async () => {
  const h = await program(newProfile());
  const result = await run<boolean[]>(
    h,
    `const v = ${JSON.stringify(vectors)};
     const out = [];
     for (const d of v.derive) {
       const input = m.decodeCanonical(d.input);
       out.push((await m.deriveProof(input, d.context)) === d.proof);
       const key = await m.deriveKey(input, d.context);
       out.push((await m.seal(key, m.decodeCanonical(d.plain), d.context, m.decodeCanonical(d.iv))) === d.sealed);
     }
     const w = v.wrap;
     const device = { id: w.device, publicKey: w.targetPublic, credential: '', privateKey: w.targetPrivate };
     out.push((await m.unwrapRoot({ publicKey: w.ephemeralPublic, cipher: w.cipher }, w.pair, w.account, device)) === w.root);
     return out;`,
  );
  expect(result).toEqual(Array(vectors.derive.length * 2 + 1).fill(true));
});
