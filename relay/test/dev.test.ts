// `make relay`: Wrangler runs the relay from wrangler.jsonc beside the auth
// stand-in, both on loopback, and a sign-in by e-mail code reaches the relay.
// A TERM to the script stops everything it started; a restart on the same
// state keeps the sign-ins; a start on a taken port says which port.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { connect, createServer } from 'node:net';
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

function listening(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const s = connect(port, '127.0.0.1');
    s.once('connect', () => (s.destroy(), resolve(true)));
    s.once('error', () => resolve(false));
  });
}

async function until(what: string, ok: () => boolean | Promise<boolean>, ms: number): Promise<void> {
  const deadline = Date.now() + ms;
  while (!(await ok())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

interface Run {
  child: ChildProcess;
  output(): string;
  exited: Promise<number | null>;
}

function runRelay(env: Record<string, string>): Run {
  // Its own process group, so a last resort can kill it; the stop under
  // test is a TERM to the script alone.
  const child = spawn('tools/run-relay.sh', [], { cwd: repo, env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  let out = '';
  child.stdout!.on('data', (d: Buffer) => (out += d.toString()));
  child.stderr!.on('data', (d: Buffer) => (out += d.toString()));
  const exited = new Promise<number | null>((r) => child.once('exit', (code) => r(code)));
  return { child, output: () => out, exited };
}

const running = (r: Run) => r.child.exitCode === null && r.child.signalCode === null;

it('runs the relay and the stand-in with one command, stops them on TERM and keeps sign-ins across a restart', { timeout: 300_000 }, async () => {
  const [relayPort, authPort] = [await freePort(), await freePort()];
  const state = mkdtempSync(path.join(tmpdir(), 'relay-dev-'));
  const env = { RELAY_PORT: String(relayPort), AUTH_PORT: String(authPort), RELAY_STATE: state };
  const relay = `http://127.0.0.1:${relayPort}`;
  const auth = `http://127.0.0.1:${authPort}/auth/v1`;
  const runs: Run[] = [];
  const start = async () => {
    const r = runRelay(env);
    runs.push(r);
    await until('the relay address', () => r.output().includes(`relay ${relay}`) || !running(r), 120_000);
    expect(r.output()).toContain(`relay ${relay}`);
    expect(r.output()).toContain(`auth http://127.0.0.1:${authPort}`);
    return r;
  };
  const stop = async (r: Run) => {
    r.child.kill('SIGTERM');
    await r.exited;
    await until('both ports to be free', async () => !(await listening(relayPort)) && !(await listening(authPort)), 15_000);
  };
  try {
    const first = await start();
    const key = /auth key (\S+)/.exec(first.output())![1]!;
    const headers = { apikey: key, 'Content-Type': 'application/json', Connection: 'close' };
    const email = 'trial@example.com';
    expect((await fetch(`${auth}/otp`, { method: 'POST', headers, body: JSON.stringify({ email }) })).status).toBe(200);
    await until('the mailed code', () => /auth mail to trial@example.com: code (\d+)/.test(first.output()), 10_000);
    const code = /auth mail to trial@example.com: code (\d+)/.exec(first.output())![1]!;
    const session = (await (await fetch(`${auth}/verify`, { method: 'POST', headers, body: JSON.stringify({ type: 'email', email, token: code }) })).json()) as {
      access_token: string;
      refresh_token: string;
      user: { id: string };
    };
    expect((await call(relay, 'status', {}, { token: null })).body.error).toBe('sign_in_required');
    const st = await call(relay, 'status', {}, { token: session.access_token });
    expect([st.status, st.body.pair, st.body.emailRequests]).toEqual([200, null, true]);

    // A second start on the same ports names the taken one and leaves the first running.
    const second = runRelay(env);
    runs.push(second);
    expect(await second.exited).not.toBe(0);
    expect(second.output()).toContain(`port ${relayPort} is already in use`);
    expect(await listening(relayPort)).toBe(true);

    await stop(first);
    await start();
    // The old token still passes the relay, its refresh token still works, and the address is the same account.
    expect((await call(relay, 'status', {}, { token: session.access_token })).status).toBe(200);
    const refreshed = await fetch(`${auth}/token?grant_type=refresh_token`, { method: 'POST', headers, body: JSON.stringify({ refresh_token: session.refresh_token }) });
    expect(refreshed.status).toBe(200);
    expect(((await refreshed.json()) as { user: { id: string } }).user.id).toBe(session.user.id);
    await stop(runs.at(-1)!);
  } catch (e) {
    throw new Error(`${String(e)}\n--- output of make relay ---\n${runs.map((r) => r.output()).join('\n---\n')}`);
  } finally {
    // The script's own stop reaches its children; a kill would leave them behind.
    for (const r of runs.filter(running)) {
      r.child.kill('SIGTERM');
      await Promise.race([r.exited, new Promise((ok) => setTimeout(ok, 15_000))]);
      if (running(r)) process.kill(-r.child.pid!, 'SIGKILL');
    }
    rmSync(state, { recursive: true, force: true });
  }
});
