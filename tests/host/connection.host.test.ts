// The cloud pair's relay connection in the real program's pet window
// (WebKitGTK's WebSocket, storage and events): two programs pair, start the
// pet window's connection, see each other online in "nibbo.link", carry a
// live message, follow a relay that restarts, and a program that quits
// leaves its partner's live messages answered false.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startRelay, type Relay, type RelayOptions } from '../../relay/test/harness';
import { startAuthStandIn, type AuthStandIn } from '../../tools/auth-standin';
import { cloudCodeBundle } from './cloudCode';
import { waitFor } from './desktop';
import { type Host, newProfile } from './host';
import { useTestDesktop } from './testDesktop';

const testDesktop = useTestDesktop();
let auth: AuthStandIn;
let relay: Relay | null = null;
let relayOptions: RelayOptions;
let inject: string;
const storage = mkdtempSync(join(tmpdir(), 'pomu-relay-'));

beforeAll(async () => {
  auth = await startAuthStandIn({ otpIntervalSec: 0 });
  relayOptions = { supabaseUrl: auth.origin, origins: 'nibbo://app', persist: storage };
  relay = await startRelay(relayOptions);
  relayOptions.port = Number(new URL(relay.url).port);
  inject = await cloudCodeBundle();
});
afterAll(async () => {
  await relay?.stop();
  await auth?.close();
  rmSync(storage, { recursive: true, force: true });
});

/** Runs `body` in the pet window with the cloud code as `m` and this page's devices. */
const run = <T>(h: Host, body: string) =>
  h.evaluate<T>('main', `if (!globalThis.__pomuCloud) { ${inject}; globalThis.__pomuCloud = __pomuCloud; }
    const m = globalThis.__pomuCloud; const devices = m.pageDevices(); ${body}`);

async function signedIn(email: string, url: string): Promise<Host> {
  const h = await testDesktop.start(newProfile());
  await waitFor('pet page', () => h.evaluate<boolean>('main', `return location.origin === 'nibbo://app' && document.readyState === 'complete'`));
  const service = JSON.stringify({ relay: url, auth: auth.origin, key: auth.key, label: 'Local' });
  await h.evaluate('main', `localStorage.setItem('nibbo.cloud.service', ${JSON.stringify(service)}); return true;`);
  await run(h, `await m.pageAccount().storeTokens(${JSON.stringify(auth.signIn(email))}, ${JSON.stringify(email)}); return true;`);
  return h;
}

const link = (h: Host) => h.evaluate<unknown>('main', `return JSON.parse(localStorage.getItem('nibbo.link') ?? 'null');`);
const ON = { state: 'on', peer: true };

it('keeps two programs in touch through the relay, across a relay restart, until one quits', async () => {
  const url = relay!.url;
  const aEmail = `a.${Date.now()}@example.test`;
  const bEmail = `b.${Date.now()}@example.test`;
  const a = await signedIn(aEmail, url);
  const b = await signedIn(bEmail, url);
  await run(a, `await devices.sendConnectionRequest(${JSON.stringify(bEmail)}); return true;`);
  const id = await run<string>(b, 'return (await devices.connectionState()).remote.incoming[0].id;');
  await run(b, `await devices.acceptConnectionRequest(${JSON.stringify(id)}); return true;`);
  await run(a, 'await devices.refreshConnection(); return true;');
  await run(b, 'await devices.refreshConnection(); await m.pageArchive(m.MESSAGE_RULES).restoreOrKeep(await devices.profile(), false); return true;');
  await run(a, 'await devices.refreshConnection(); await m.pageArchive(m.MESSAGE_RULES).restoreOrKeep(await devices.profile(), false); return true;');

  for (const h of [a, b]) {
    await run(h, `globalThis.__got = [];
      globalThis.__cloud = m.startPetWindowCloud({ onMessage: (message) => void globalThis.__got.push(message) }, { want: true, rules: m.MESSAGE_RULES });
      return true;`);
  }
  for (const h of [a, b]) await expect.poll(() => link(h)).toEqual(ON);

  expect(await run(a, `return globalThis.__cloud.sendLive({ k: 'nudge', n: 'hug' }, false);`)).toBe(true);
  await expect.poll(() => run(b, 'return globalThis.__got.map((g) => g.n);')).toEqual(['hug']);

  await relay!.stop();
  relay = null;
  for (const h of [a, b]) await expect.poll(() => link(h)).toEqual({ state: 'off', peer: false });
  relay = await startRelay(relayOptions);
  for (const h of [a, b]) await expect.poll(() => link(h), { timeout: 30_000 }).toEqual(ON);

  await b.quit();
  await expect.poll(() => link(a)).toEqual({ state: 'on', peer: false });
  expect(await run(a, `return globalThis.__cloud.sendLive({ k: 'nudge', n: 'kiss' }, false);`)).toBe(false);
});
