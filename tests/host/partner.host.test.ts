// The partner side in the real program's pet windows (WebKitGTK's WebSocket,
// IndexedDB, storage and events): two programs pair through the relay and
// the auth stand-in, their pet windows open the pair link and the archive
// sync loop by themselves once they start with the pair, and a hug sent
// from one pet is filed and played once by the other, also after that
// window reloads.
import { expect, it } from 'vitest';
import { useCloudServices } from './cloudCode';
import { waitFor } from './desktop';
import { type Host, newProfile } from './host';
import { useTestDesktop } from './testDesktop';

const testDesktop = useTestDesktop();
const cloud = useCloudServices();

const link = (h: Host) => h.evaluate<unknown>('main', `return JSON.parse(localStorage.getItem('nibbo.link') ?? 'null');`);
const pending = (h: Host) => h.evaluate<string[]>('main', `return JSON.parse(localStorage.getItem('nibbo.pending') ?? '[]').map((m) => m.scene);`);
/** What the memory jar counted of all time: every received hug and gift once. */
const counted = (h: Host) => h.evaluate<Record<string, number>>('main', `return JSON.parse(localStorage.getItem('nibbo.jar') ?? '{}').totals ?? {};`);
const ON = { state: 'on', peer: true };

/** Reloads the pet window and waits for the new page's desk. */
async function reload(h: Host): Promise<void> {
  const before = await h.evaluate<number>('main', 'return performance.timeOrigin;');
  await h.evaluate('main', 'setTimeout(() => location.reload(), 0); return true;');
  await waitFor('the reloaded pet page', async () => {
    try {
      return await h.evaluate<boolean>('main', `return performance.timeOrigin !== ${before} && document.readyState === 'complete' && !!globalThis.__pomuDesk;`);
    } catch {
      return false;
    }
  }, 30_000);
}

it('a hug from one program\'s pet is filed and played once by the other, through a reload', async () => {
  const aEmail = `a.${Date.now()}@example.test`;
  const bEmail = `b.${Date.now()}@example.test`;
  const a = await cloud.signedIn(testDesktop, newProfile(), aEmail);
  const b = await cloud.signedIn(testDesktop, newProfile(), bEmail);
  await cloud.inPet(a, `await devices.sendConnectionRequest(${JSON.stringify(bEmail)}); return true;`);
  const id = await cloud.inPet<string>(b, 'return (await devices.connectionState()).remote.incoming[0].id;');
  await cloud.inPet(b, `await devices.acceptConnectionRequest(${JSON.stringify(id)}); return true;`);
  await cloud.inPet(a, 'await devices.refreshConnection(); return true;');
  for (const h of [b, a]) {
    await cloud.inPet(h, 'await devices.refreshConnection(); await m.pageArchive(m.MESSAGE_RULES).restoreOrKeep(await devices.profile(), false); return true;');
  }
  // The pet windows start again with the pair, as after pairing in the editor.
  for (const h of [a, b]) await reload(h);
  for (const h of [a, b]) await expect.poll(() => link(h), { timeout: 30_000 }).toEqual(ON);

  expect(await a.evaluate<boolean>('main', `return globalThis.__pomuDesk.behaviour.partner.gesture('hug');`)).toBe(true);
  await expect.poll(async () => (await counted(b)).hug ?? 0, { timeout: 30_000 }).toBe(1);
  // The partner's pet plays it: the moment leaves the pending list.
  await expect.poll(() => pending(b), { timeout: 30_000 }).not.toContain('r_hug');
  testDesktop.shot('partner-hug');

  await reload(b);
  await expect.poll(() => link(b), { timeout: 30_000 }).toEqual(ON);
  // A marker after the reload: anything delivered again would be filed before it.
  expect(await a.evaluate<boolean>('main', `return globalThis.__pomuDesk.behaviour.partner.gift('cake');`)).toBe(true);
  await expect.poll(async () => (await counted(b)).gift ?? 0, { timeout: 30_000 }).toBe(1);
  expect((await counted(b)).hug).toBe(1);
  expect(await pending(b)).not.toContain('r_hug');
  expect(await b.evaluate<number>('main', `return JSON.parse(localStorage.getItem('nibbo.cloud.delivered')).length;`)).toBe(2);
});
