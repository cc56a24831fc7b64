// The pages' cloud code against the real relay in workerd and the auth
// stand-in (`make relay`): a setup code passes the service test and is saved,
// an e-mail sign-in reaches the relay, and signing out ends it.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, REPO, closeHarness, openPage } from '../harness';

function freePort(): Promise<number> {
  return new Promise((ok) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address() as { port: number };
      s.close(() => ok(port));
    });
  });
}

let child: ChildProcess | undefined;
const state = mkdtempSync(join(tmpdir(), 'pomu-relay-'));

afterAll(async () => {
  await closeHarness();
  if (child?.pid && child.exitCode === null) {
    process.kill(-child.pid, 'SIGTERM');
    await new Promise((ok) => child!.once('exit', ok));
  }
  rmSync(state, { recursive: true, force: true });
});

async function startRelay(appOrigin: string): Promise<{ relay: string; auth: string; key: string }> {
  const [relayPort, authPort] = [await freePort(), await freePort()];
  child = spawn('tools/run-relay.sh', [], {
    cwd: REPO,
    env: { ...process.env, RELAY_PORT: String(relayPort), AUTH_PORT: String(authPort), RELAY_STATE: state, APP_ORIGINS: appOrigin },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let out = '';
  child.stdout!.on('data', (d: Buffer) => (out += d.toString()));
  child.stderr!.on('data', (d: Buffer) => (out += d.toString()));
  // Wrangler may take well over half a minute to start on a busy machine.
  const deadline = Date.now() + 120_000;
  while (!out.includes(`relay http://127.0.0.1:${relayPort}`)) {
    if (Date.now() > deadline || child.exitCode !== null) throw new Error(`relay did not start:\n${out}`);
    await new Promise((ok) => setTimeout(ok, 100));
  }
  return { relay: `http://127.0.0.1:${relayPort}`, auth: `http://127.0.0.1:${authPort}`, key: /auth key (\S+)/.exec(out)![1]! };
}

describe('cloud code against the relay', () => {
  it('tests and saves a setup code, signs in by e-mail, calls the relay and signs out', async () => {
    const h = await openPage(BLANK_PATH, { bridge: false });
    const origin = new URL(h.page.url()).origin;
    const { relay, auth, key } = await startRelay(origin);
    await h.load('pages/cloud/index.ts');
    const result = await h.page.evaluate(
      async ({ relay, auth, key }) => {
        const m = (globalThis as unknown as { __mods: Record<string, typeof import('../../pages/cloud/index')> }).__mods['pages/cloud/index.ts']!;
        const build = { ...m.RELEASE_CLOUD_BUILD, loopback: true };
        const settings = { relay, auth, key, label: 'Trial' };
        const code = m.setupCode(settings, build);
        const methods = await m.useSetup(code, m.loadEffectiveService(build, localStorage));
        // What the page sees after its reload.
        const service = m.loadEffectiveService(build, localStorage);
        const account = new m.CloudAccount({ service });
        const email = 'relay.trial@example.test';
        await account.requestEmailCode(email);
        const mail = (await (await fetch(`${auth}/__standin/mail?to=${email}`)).json()) as { mail: { code: string }[] };
        const session = await account.signInWithEmailCode(email, mail.mail.at(-1)!.code);
        const status = await account.relayRequest('status');
        await account.signOut();
        let after = '';
        try {
          await account.relayRequest('status');
        } catch (e) {
          after = (e as { code?: string }).code ?? String(e);
        }
        return { methods, source: service.source, email: session.email, pair: status.pair, after };
      },
      { relay, auth, key },
    );
    expect(result).toEqual({ methods: { google: true, email: true }, source: 'personal', email: 'relay.trial@example.test', pair: null, after: 'sign_in_required' });
    // Chromium logs the refused status calls (401) as console errors; nothing else may appear.
    expect(h.errors.filter((e) => !/Failed to load resource: the server responded with a status of 401/.test(e))).toEqual([]);
    await h.close();
  }, 180_000);
});
