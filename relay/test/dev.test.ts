// `make relay`: Wrangler runs the relay from wrangler.jsonc beside the auth
// stand-in, both on loopback, and a sign-in by e-mail code reaches the relay.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';
import { call } from './client';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const port = (s.address() as { port: number }).port;
      s.close(() => resolve(port));
    });
  });
}

it('runs the relay and the stand-in with one command', { timeout: 150_000 }, async () => {
  const [relayPort, authPort] = [await freePort(), await freePort()];
  const state = mkdtempSync(path.join(tmpdir(), 'relay-dev-'));
  const child = spawn('tools/run-relay.sh', [], {
    cwd: repo,
    env: { ...process.env, RELAY_PORT: String(relayPort), AUTH_PORT: String(authPort), RELAY_STATE: state },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let out = '';
  child.stdout.on('data', (d: Buffer) => (out += d.toString()));
  child.stderr.on('data', (d: Buffer) => (out += d.toString()));
  try {
    const deadline = Date.now() + 100_000;
    while (!out.includes(`relay http://127.0.0.1:${relayPort}`) && Date.now() < deadline && child.exitCode === null) {
      await new Promise((r) => setTimeout(r, 200));
    }
    expect(out).toContain(`relay http://127.0.0.1:${relayPort}`);
    expect(out).toContain(`auth http://127.0.0.1:${authPort}`);
    const auth = `http://127.0.0.1:${authPort}/auth/v1`;
    const key = /auth key (\S+)/.exec(out)![1]!;
    const headers = { apikey: key, 'Content-Type': 'application/json' };
    const email = 'trial@example.com';
    expect((await fetch(`${auth}/otp`, { method: 'POST', headers, body: JSON.stringify({ email }) })).status).toBe(200);
    for (let i = 0; i < 200 && !/auth mail to trial@example.com: code (\d+)/.test(out); i++) await new Promise((r) => setTimeout(r, 50));
    const code = /auth mail to trial@example.com: code (\d+)/.exec(out)![1]!;
    const session = (await (await fetch(`${auth}/verify`, { method: 'POST', headers, body: JSON.stringify({ type: 'email', email, token: code }) })).json()) as { access_token: string };
    const relay = `http://127.0.0.1:${relayPort}`;
    expect((await call(relay, 'status', {}, { token: null })).body.error).toBe('sign_in_required');
    const st = await call(relay, 'status', {}, { token: session.access_token });
    expect([st.status, st.body.pair, st.body.emailRequests]).toEqual([200, null, true]);
  } catch (e) {
    throw new Error(`${String(e)}\n--- output of make relay ---\n${out}`);
  } finally {
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((r) => child.once('exit', r));
      process.kill(-child.pid!, 'SIGTERM');
      await exited;
    }
    rmSync(state, { recursive: true, force: true });
  }
});
