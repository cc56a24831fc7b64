// Computers as browser profiles of their own, for browser tests and
// benchmarks: each a fresh page context of the harness with the page side
// in pageComputer.ts, signed in with the auth stand-in's tokens.
import { BLANK_PATH, openPage, type PageHandle } from '../../../tests/harness';

const MODULE = 'pages/cloud/testing/pageComputer.ts';

type PageMods = { __mods: Record<string, typeof import('./pageComputer')> };

/**
 * A fresh browser profile signed in as `email` with `tokens` (a token
 * response of the stand-in), on the service whose settings text `service`
 * gives for the pages' origin (the relay must allow it).
 */
export async function openComputer(service: (origin: string) => Promise<string>, tokens: unknown, email: string): Promise<PageHandle> {
  const h = await openPage(BLANK_PATH, { bridge: false });
  await h.load(MODULE);
  await h.page.evaluate(
    ([m, s, t, e]) => (globalThis as unknown as PageMods).__mods[m]!.signIn(s, JSON.parse(t), e),
    [MODULE, await service(h.origin), JSON.stringify(tokens), email] as const,
  );
  return h;
}

/** Runs `body`, the text of an async function body over the page's `devices` and `arg`, in the page. */
export function inPage<T>(h: PageHandle, body: string, arg: unknown = null): Promise<T> {
  return h.page.evaluate(`(async (arg) => { const devices = globalThis.__mods['${MODULE}'].devices(); ${body} })(${JSON.stringify(arg)})`) as Promise<T>;
}

/** Runs the text of an async function body over a page's `devices` and `arg` (as `inPage` does). */
export type PageRun = <T>(h: PageHandle, body: string, arg?: unknown) => Promise<T>;

/**
 * Pairs the accounts of `a` and `b` (signed in as `bEmail`): `a` invites,
 * `b` accepts, and both refresh, so `a` approves `b`'s first computer and
 * `b` finishes joining.
 */
export async function pairPages(run: PageRun, a: PageHandle, b: PageHandle, bEmail: string): Promise<void> {
  await run(a, 'await devices.sendConnectionRequest(arg);', bEmail);
  const id = await run<string>(b, 'return (await devices.connectionState()).remote.incoming[0].id;');
  await run(b, 'await devices.acceptConnectionRequest(arg);', id);
  await run(a, 'await devices.refreshConnection();');
  await run(b, 'await devices.refreshConnection();');
}
