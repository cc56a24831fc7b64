// What every call checks before it reaches a pair: origin, token, size, shape.
import { describe, expect, it } from 'vitest';
import { call, Client, newDevice, pause } from './client';
import { useRelay } from './setup';

const w = useRelay();

describe('sign-in', () => {
  it('answers status without sign-in with 401 sign_in_required', async () => {
    const a = await call(w.relay.url, 'status', {}, { token: null });
    expect(a.status).toBe(401);
    expect(a.body.error).toBe('sign_in_required');
  });

  it('answers status for a signed-in account with no pair', async () => {
    const token = await w.person('solo').token();
    const a = await call(w.relay.url, 'status', {}, { token });
    expect(a.status).toBe(200);
    expect(a.body).toMatchObject({ pair: null, emailRequests: true, incoming: [], canLeave: false });
    expect(a.headers.get('access-control-allow-origin')).toBe('nibbo://app');
  });

  it.each([
    ['a key the service does not publish', { foreign: true }],
    ['an expired token', { expiresIn: -60 }],
    ['another issuer', { iss: 'https://elsewhere.example/auth/v1' }],
    ['another audience', { aud: 'anon' }],
  ])('refuses %s', async (_, claims) => {
    const token = await w.auth.token({ sub: crypto.randomUUID(), email: 'x@example.com', ...claims });
    const a = await call(w.relay.url, 'status', {}, { token });
    expect(a.status).toBe(401);
    expect(a.body.error).toBe('sign_in_required');
  });

  it('refuses a token that is not a JWT, and an unsigned one', async () => {
    const unsigned = `${Buffer.from('{"alg":"none"}').toString('base64url')}.${Buffer.from(
      JSON.stringify({ sub: crypto.randomUUID(), iss: `${w.auth.url}/auth/v1`, aud: 'authenticated', exp: 2e9 }),
    ).toString('base64url')}.`;
    for (const token of ['garbage', unsigned]) {
      const a = await call(w.relay.url, 'status', {}, { token });
      expect(a.status).toBe(401);
    }
  });

  it('accepts RS256 tokens and fetches the key set again for a new key id', { timeout: 15_000 }, async () => {
    const p = w.person('rs');
    expect((await call(w.relay.url, 'status', {}, { token: await p.token({ alg: 'RS256' }) })).status).toBe(200);
    const before = w.auth.jwksRequests;
    await w.auth.rotate('es-2');
    // The relay fetches the key set at most once every 5 s.
    await pause(5200);
    const a = await call(w.relay.url, 'status', {}, { token: await p.token({ kid: 'es-2' }) });
    expect(a.status).toBe(200);
    expect(w.auth.jwksRequests).toBeGreaterThan(before);
  });
});

describe('origin', () => {
  it('refuses calls from an unlisted origin or with no origin', async () => {
    const token = await w.person('o').token();
    for (const origin of ['https://evil.example', null]) {
      const a = await call(w.relay.url, 'status', {}, { token, origin });
      expect(a.status).toBe(403);
      expect(a.body.error).toBe('origin_not_allowed');
      expect(a.headers.get('access-control-allow-origin')).toBeNull();
    }
  });

  it('answers a preflight from a listed origin only', async () => {
    const ask = (origin: string) =>
      fetch(`${w.relay.url}/v2/append`, {
        method: 'OPTIONS',
        headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'x-nibbo-device' },
      });
    const good = await ask('https://other.example');
    expect(good.status).toBe(204);
    expect(good.headers.get('access-control-allow-origin')).toBe('https://other.example');
    expect(good.headers.get('access-control-allow-headers')).toContain('X-Nibbo-Credential');
    expect((await ask('https://evil.example')).status).toBe(403);
  });
});

describe('bodies', () => {
  it.each([
    ['not JSON', '{"after":', 'invalid_request', 400],
    ['an array', '[]', 'invalid_request', 400],
    ['an unknown field', '{"zzz":1}', 'invalid_request', 400],
    ['a wrong type', '{"publicKey":5}', 'invalid_request', 400],
    ['an oversized body', JSON.stringify({ publicKey: 'B'.repeat(20_000) }), 'too_large', 413],
  ])('refuses %s', async (_, raw, error, status) => {
    const c = new Client(w.relay.url, w.person('b'));
    const a = await c.call('request', undefined, { raw });
    expect(a.status).toBe(status);
    expect(a.body.error).toBe(error);
    expect(typeof a.body.message).toBe('string');
  });

  it('refuses malformed device headers and unknown calls', async () => {
    const c = new Client(w.relay.url, w.person('h'), { ...newDevice(), credential: 'B'.repeat(43) });
    expect((await c.call('status')).body.error).toBe('invalid_request');
    const d = new Client(w.relay.url, w.person('h2'), { ...newDevice(), id: 'not-a-uuid' });
    expect((await d.call('status')).body.error).toBe('invalid_request');
    const u = await d.call('frobnicate', {}, { device: null });
    expect([u.status, u.body.error]).toEqual([404, 'not_found']);
  });

  it('asks for a recent authenticator on the guarded calls', async () => {
    const c = new Client(w.relay.url, w.person('m'));
    for (const [name, body] of [
      ['purge', {}],
      ['revoke', { target: crypto.randomUUID() }],
      ['leave', { pair: crypto.randomUUID() }],
      ['recover', { proof: 'A'.repeat(43) }],
      ['recovery-set', { proof: 'A'.repeat(43), cipher: 'A'.repeat(60) }],
    ] as const) {
      const a = await c.call(name, body);
      expect([name, a.status, a.body.error]).toEqual([name, 403, 'recent_mfa_required']);
    }
    // An authenticator check more than ten minutes old does not count either.
    const old = await c.person.token({ aal: 'aal2', amr: [{ method: 'totp', timestamp: Math.floor(Date.now() / 1000) - 900 }] });
    expect((await c.call('purge', {}, { token: old })).body.error).toBe('recent_mfa_required');
  });
});
