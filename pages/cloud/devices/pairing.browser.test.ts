// Two accounts pairing from browser profiles of their own (the page's real
// IndexedDB, Web Crypto and locks) through the real relay in workerd.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startRelay, type Relay } from '../../../relay/test/harness';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../../../tests/harness';
import { startAuthStandIn, type AuthStandIn } from '../../../tools/auth-standin';

const MODULE = 'pages/cloud/testing/pageComputer.ts';
let auth: AuthStandIn;
let relay: Relay | null = null;
const pages: PageHandle[] = [];

beforeAll(async () => {
  auth = await startAuthStandIn({ otpIntervalSec: 0 });
});
afterAll(async () => {
  await closeHarness();
  await relay?.stop();
  await auth.close();
});

/** A browser profile of its own, signed in as `email`. */
async function computer(email: string, aal2 = false): Promise<PageHandle> {
  const h = await openPage(BLANK_PATH, { bridge: false });
  pages.push(h);
  relay ??= await startRelay({ supabaseUrl: auth.origin, origins: h.origin });
  await h.load(MODULE);
  const service = JSON.stringify({ relay: relay.url, auth: auth.origin, key: auth.key, label: 'Test' });
  await h.page.evaluate(
    ([m, s, t, e]) => (globalThis as unknown as { __mods: Record<string, typeof import('../testing/pageComputer')> }).__mods[m]!.signIn(s, JSON.parse(t), e),
    [MODULE, service, JSON.stringify(auth.signIn(email, { aal2 })), email] as const,
  );
  return h;
}

/** Runs `body` (the text of an async function of the page's devices) in the page. */
function run<T>(h: PageHandle, body: string, arg: unknown = null): Promise<T> {
  return h.page.evaluate(`(async (arg) => { const devices = globalThis.__mods['${MODULE}'].devices(); ${body} })(${JSON.stringify(arg)})`) as Promise<T>;
}

it('pairs two accounts, approves a second computer with matching codes and shuts out a revoked one', async () => {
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
});
