// Two accounts pairing from browser profiles of their own (the page's real
// IndexedDB, Web Crypto and locks) through the real relay in workerd.
import { expect, it } from 'vitest';
import type { PageHandle } from '../../../tests/harness';
import { inPage, openComputer } from '../testing/browserComputers';
import { useBrowserCloud } from '../testing/browserCloud';

const cloud = useBrowserCloud();
const pages: PageHandle[] = [];

/** A browser profile of its own, signed in as `email`. */
async function computer(email: string, aal2 = false): Promise<PageHandle> {
  const h = await openComputer(cloud.service, cloud.auth().signIn(email, { aal2 }), email);
  pages.push(h);
  return h;
}

const run = inPage;

it('pairs two accounts, approves a second computer with matching codes, shuts out a revoked one and ends the pairing', async () => {
  const aEmail = `a.${Date.now()}@example.test`;
  const bEmail = `b.${Date.now()}@example.test`;
  const a = await computer(aEmail);
  const b = await computer(bEmail, true);
  await run(a, 'await devices.sendConnectionRequest(arg);', bEmail);
  const id = await run<string>(b, 'return (await devices.connectionState()).remote.incoming[0].id;');
  await run(b, 'await devices.acceptConnectionRequest(arg);', id);
  await run(a, 'await devices.refreshConnection();');
  await run(b, 'await devices.refreshConnection();');
  const rootA = await run<string>(a, 'return (await devices.profile()).root;');
  expect(await run(b, 'const p = await devices.profile(); return [p.trusted, p.root, p.device.privateKey instanceof CryptoKey, p.device.privateKey.extractable];')).toEqual([
    true, rootA, true, false,
  ]);

  const b2 = await computer(bEmail);
  await run(b2, 'await devices.refreshConnection();');
  const [deviceId, shown] = await run<[string, string]>(b2, 'const p = await devices.profile(); return [p.device.id, await devices.ownCode(p)];');
  const listed = await run<string>(b, 'const st = await devices.connectionState(); return (await devices.devices(st.remote, st.local)).find((d) => d.id === arg).code;', deviceId);
  expect(listed).toBe(shown);
  await run(b, 'await devices.approveDevice(arg[0], arg[1]);', [deviceId, listed]);
  await run(b2, 'await devices.refreshConnection();');
  expect(await run(b2, 'const p = await devices.profile(); return [p.trusted, p.root];')).toEqual([true, rootA]);

  for (const h of pages) expect(h.errors).toEqual([]);

  await run(b, 'await devices.revokeDevice(arg);', deviceId);
  expect(await run(b2, "try { const p = await devices.profile(); await devices.relay.call('ticket-mint', {}, p.device); return 'minted'; } catch (e) { return e.code; }")).toBe('device_required');

  // Ending the pairing removes it from both profiles: the database, the pointer.
  await run(b, 'await devices.endPairing();');
  expect(await run(a, "const st = await devices.connectionState(); return [st.local, localStorage.getItem('nibbo.cloud.profile'), await devices.profile()];")).toEqual([null, null, null]);
  expect(await run(b, "return [await devices.profile(), localStorage.getItem('nibbo.cloud.profile')];")).toEqual([null, null]);
});
