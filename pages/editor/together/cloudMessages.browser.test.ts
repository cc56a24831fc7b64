// Together's Messages for a cloud pair in a browser, through the real relay
// in workerd: the history comes from the archive (notes both ways, the
// owner's as sent), queued notes join it at once, "Refresh history" pulls
// what the partner sent since, and the owner's typing survives all of it.
import { expect, it } from 'vitest';
import { useBrowserCloud } from '../../cloud/testing/browserCloud';
import { archiveWindow, inWindow, pairWindows } from '../../cloud/testing/archiveWindows';
import type { PageHandle } from '../../../tests/harness';

const cloud = useBrowserCloud();

const sendAndSync = (h: PageHandle, texts: string[]) => inWindow(h, 'for (const t of arg) m.archive().queue({ k: "note", t }); await m.runAll();', texts);

it("shows the archive's notes both ways with the queued ones, refreshes in place and keeps the draft", async () => {
  const aEmail = `a.${Date.now()}@example.test`;
  const bEmail = `b.${Date.now()}@example.test`;
  const a = await archiveWindow(cloud, aEmail);
  const b = await archiveWindow(cloud, bEmail);
  await pairWindows(a, b, bEmail);

  await sendAndSync(a, ['<i>Hello from A</i>']);
  await sendAndSync(b, ['Hi A, from B']);
  await inWindow(a, 'await m.runAll();');
  // What the pet window delivered leaves the inbox read: the history still has it from the archive.
  await a.page.evaluate(() => localStorage.removeItem('nibbo.inbox'));

  const e = await a.openSibling('/editor.html', { bridge: false, viewport: { width: 900, height: 860 } });
  const p = e.page;
  await p.waitForFunction(() => globalThis.__pomuEditor?.preview.ready === true);
  await p.evaluate(() => globalThis.__pomuEditor!.showPage('Together'));
  const lines = () => p.locator('.message-history .message').evaluateAll((ls) => ls.map((l) => [l.className, l.querySelector('.body')?.textContent, l.querySelector('.meta')?.textContent?.replace(/ · .*? · /, ' · … · ')]));
  await expect.poll(lines).toEqual([
    ['message mine', '<i>Hello from A</i>', 'You · … · Sent'],
    ['message', 'Hi A, from B', expect.stringMatching(/^Your partner · /)],
  ]);
  expect(await p.locator('.message-history i').count()).toBe(0);
  expect(await p.getByRole('button', { name: 'Load earlier history' }).isHidden()).toBe(true);

  // A note queued here shows at once as queued; the owner keeps typing the next one.
  const field = p.getByLabel('Message your partner', { exact: true });
  await inWindow(a, 'm.queueAsTheEditor({ k: "note", t: "Queued from A" });');
  await expect.poll(async () => (await lines()).at(-1)).toEqual(['message mine', 'Queued from A', 'You · … · Queued']);
  await field.fill('half a thought');

  // The partner writes again; "Refresh history" pulls it while the pet window's run sends the queued note.
  await sendAndSync(b, ['Another from B']);
  await inWindow(a, 'await m.runAll();');
  await field.focus();
  await p.getByRole('button', { name: 'Refresh history' }).click();
  await field.focus();
  await expect.poll(async () => (await lines()).map((l) => [l[1], l[2]?.replace(/^Your partner · .*/, 'Your partner')])).toEqual([
    ['<i>Hello from A</i>', 'You · … · Sent'],
    ['Hi A, from B', 'Your partner'],
    ['Queued from A', 'You · … · Sent'],
    ['Another from B', 'Your partner'],
  ]);
  expect(await field.inputValue()).toBe('half a thought');
  expect(await p.locator('.messages-status').textContent()).toBe('');
  await p.locator('.message-history').evaluate((l) => l.scrollIntoView());
  await e.screenshot('together-cloud-messages');
  expect(e.errors).toEqual([]);
});
