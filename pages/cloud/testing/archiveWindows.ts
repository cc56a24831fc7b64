// Browser windows with the archive module of archivePage.ts, for browser
// tests through the real relay: a fresh profile signed in, code run over
// its module (`m`), and two such profiles paired.
import { BLANK_PATH, openPage, type PageHandle } from '../../../tests/harness';
import type { BrowserCloud } from './browserCloud';
import { pairPages } from './browserComputers';

const MODULE = 'pages/cloud/testing/archivePage.ts';

/** Runs `body`, the text of an async function body over the window's archive module `m` and `arg`. */
export function inWindow<T>(h: PageHandle, body: string, arg: unknown = null): Promise<T> {
  return h.page.evaluate(`(async (arg) => { const m = globalThis.__mods['${MODULE}']; ${body} })(${JSON.stringify(arg)})`) as Promise<T>;
}

/** A browser profile of its own, signed in as `email`. */
export async function archiveWindow(cloud: BrowserCloud, email: string): Promise<PageHandle> {
  const h = await openPage(BLANK_PATH, { bridge: false });
  await h.load(MODULE);
  await inWindow(h, 'await m.signIn(arg[0], arg[1], arg[2]);', [await cloud.service(h.origin), cloud.auth().signIn(email), email]);
  return h;
}

/** Pairs the accounts of `a` and `b` (signed in as `bEmail`). */
export const pairWindows = (a: PageHandle, b: PageHandle, bEmail: string): Promise<void> =>
  pairPages((h, body, arg) => inWindow(h, `const devices = m.devices(); ${body}`, arg), a, b, bEmail);
