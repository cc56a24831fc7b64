// The pet window's cloud connection in two browser profiles of their own
// (the page's WebSocket, IndexedDB, storage and its events) through the real
// relay in workerd: "nibbo.link" follows the socket and the partner's
// presence, a note queued from the other window arrives on the change
// signal, and a live message to a partner who went away answers false.
import { expect, it } from 'vitest';
import { BLANK_PATH, type PageHandle } from '../../../tests/harness';
import { archiveWindow, inWindow, pairWindows } from '../testing/archiveWindows';
import { useBrowserCloud } from '../testing/browserCloud';

const cloud = useBrowserCloud();

const MODULE = 'pages/cloud/testing/archivePage.ts';

const link = (h: PageHandle) => h.page.evaluate(() => JSON.parse(localStorage.getItem('nibbo.link') ?? 'null') as unknown);

it('keeps nibbo.link, delivers on the change signal, and answers false for a live message to an absent partner', async () => {
  const bEmail = `b.${Date.now()}@example.test`;
  const aEmail = `a.${Date.now()}@example.test`;
  const a = await archiveWindow(cloud, aEmail);
  const b = await archiveWindow(cloud, bEmail);
  await pairWindows(a, b, bEmail);

  for (const h of [a, b]) await inWindow(h, 'm.startPetWindow();');
  for (const h of [a, b]) await expect.poll(() => link(h)).toEqual({ state: 'on', peer: true });

  // The editor window queues a note and writes the change signal; the pet window's loop takes it up.
  const editor = await a.openSibling(BLANK_PATH, { bridge: false });
  await editor.load(MODULE);
  await inWindow(editor, 'm.attach();');
  expect(await inWindow(editor, "return m.queueAsTheEditor({ k: 'note', t: 'from the editor' });")).toBe(true);
  await expect.poll(() => inWindow(b, 'return m.received.map((r) => [r.message.t, r.savedInHistory]);')).toEqual([['from the editor', true]]);

  expect(await inWindow(a, "return m.petWindowCloud().sendLive({ k: 'nudge', n: 'hug' }, false);")).toBe(true);
  await expect.poll(() => inWindow(b, 'return m.received.map((r) => r.message.n ?? null);')).toEqual([null, 'hug']);

  await inWindow(b, 'm.petWindowCloud().close();');
  await expect.poll(() => link(b)).toEqual({ state: 'off', peer: false });
  await expect.poll(() => link(a)).toEqual({ state: 'on', peer: false });
  expect(await inWindow(a, "return m.petWindowCloud().sendLive({ k: 'nudge', n: 'kiss' }, false);")).toBe(false);
  for (const h of [a, b]) expect(h.errors).toEqual([]);
});
