// A window closed in the middle of a sync run, and a new one that starts
// again: nothing is lost and nothing arrives twice. Two browser profiles of
// their own (the page's IndexedDB, Web Crypto and locks) pair through the
// real relay in workerd; each profile has a first window that stays open
// and second windows ("the pet window") that are closed mid-run.
import { beforeAll, expect, it } from 'vitest';
import type { Route } from 'playwright-core';
import { BLANK_PATH, openPage, type PageHandle } from '../../../tests/harness';
import { useBrowserCloud } from '../testing/browserCloud';
import { pairPages } from '../testing/browserComputers';

const MODULE = 'pages/cloud/testing/archivePage.ts';
type Mods = typeof import('../testing/archivePage');
const cloud = useBrowserCloud();

/** Calls `fn` of the page's archive module with `args`. */
function call<K extends keyof Mods>(h: PageHandle, fn: K, ...args: unknown[]): Promise<Awaited<ReturnType<Extract<Mods[K], (...a: never[]) => unknown>>>> {
  return h.page.evaluate(([m, f, a]) => (globalThis.__mods![m] as Record<string, (...x: unknown[]) => unknown>)[f]!(...a), [MODULE, fn, args] as const) as never;
}

function inPage<T>(h: PageHandle, body: string, arg: unknown = null): Promise<T> {
  return h.page.evaluate(`(async (arg) => { const m = globalThis.__mods['${MODULE}']; const devices = m.devices(); ${body} })(${JSON.stringify(arg)})`) as Promise<T>;
}

async function profileWindow(email: string): Promise<PageHandle> {
  const h = await openPage(BLANK_PATH, { bridge: false });
  await h.load(MODULE);
  await call(h, 'signIn', await cloud.service(h.origin), cloud.auth().signIn(email), email);
  return h;
}

/** A second window of the same profile, with the archive module attached. */
async function petWindow(first: PageHandle): Promise<PageHandle> {
  const w = await first.openSibling(BLANK_PATH, { bridge: false });
  await w.load(MODULE);
  await call(w, 'attach');
  return w;
}

/** A promise and the function that settles it. */
function promised(): { done: Promise<void>; ok: () => void } {
  let ok!: () => void;
  const done = new Promise<void>((resolve) => (ok = resolve));
  return { done, ok };
}

const got = async (h: PageHandle) => JSON.parse((await h.storage())['test.got'] ?? '[]') as string[];
const notes = (prefix: string, n: number) => Array.from({ length: n }, (_, i) => `${prefix}-${i + 1}`);

let a: PageHandle;
let b: PageHandle;

beforeAll(async () => {
  const aEmail = `a.${Date.now()}@example.test`;
  const bEmail = `b.${Date.now()}@example.test`;
  a = await profileWindow(aEmail);
  b = await profileWindow(bEmail);
  await pairPages(inPage, a, b, bEmail);
  await inPage(a, 'await devices.refreshConnection();');
});

it('loses and doubles nothing when the sending window closes while the relay stores its upload, or before the upload leaves', async () => {
  expect(await call(a, 'queueNotes', 'cut', 30)).toBe(30);
  // The first window closes after the relay stored the first batch, before the page heard back.
  const w1 = await petWindow(a);
  const stored = promised();
  await w1.context.route(`${cloud.relay().url}/v2/append`, async (route: Route) => {
    await route.fetch();
    stored.ok();
  });
  void call(w1, 'run').catch(() => undefined);
  await stored.done;
  await w1.close();
  await a.context.unroute(`${cloud.relay().url}/v2/append`);

  // The next closes while its upload is still on its way out.
  const w2 = await petWindow(a);
  const leaving = promised();
  await w2.context.route(`${cloud.relay().url}/v2/append`, () => leaving.ok());
  void call(w2, 'run').catch(() => undefined);
  await leaving.done;
  await w2.close();
  await a.context.unroute(`${cloud.relay().url}/v2/append`);

  const w3 = await petWindow(a);
  await call(w3, 'runAll');
  await w3.close();

  await call(b, 'runAll');
  expect(await got(b)).toEqual(notes('cut', 30));
  expect(await inPage(b, 'const p = await devices.profile(); const v = await m.archive().historyPage(p, m.archive().scopeOf(p)); return [v.newest, v.events.length];')).toEqual([30, 30]);
});

it('delivers what is left, once each, after the receiving window closed in the middle of delivering', async () => {
  expect(await call(a, 'queueNotes', 'late', 10)).toBe(10);
  await call(a, 'runAll');
  await b.page.evaluate(() => localStorage.setItem('test.hangAt', 'late-4'));
  const w = await petWindow(b);
  void call(w, 'run').catch(() => undefined);
  await expect.poll(async () => (await b.storage())['test.hanging']).toBe('true');
  await w.close();
  expect(await got(b)).toEqual([...notes('cut', 30), ...notes('late', 3)]);

  await b.page.evaluate(() => localStorage.removeItem('test.hangAt'));
  const again = await petWindow(b);
  await call(again, 'runAll');
  expect(await got(b)).toEqual([...notes('cut', 30), ...notes('late', 10)]);
  for (const h of [a, b]) expect(h.errors).toEqual([]);
});
