import { createHash } from 'node:crypto';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hotp, totp, totpMatches } from './totp';
import { redirectAllowed, STAND_IN_KEY, startAuthStandIn, type AuthStandIn, type TokenResponse } from './server';
import { verifyWithJwks, type PublicJwk } from './jwt';

let s: AuthStandIn;
let clock = Date.now();

beforeAll(async () => {
  s = await startAuthStandIn({ now: () => clock, otpIntervalSec: 60, allowRedirects: ['http://127.0.0.1:5318/nibbo-auth/*', 'http://127.0.0.1:*/nibbo-auth/*/auth-callback.html'] });
});
afterAll(() => s.close());

async function call(method: string, path: string, opts: { body?: unknown; token?: string; key?: string | null } = {}) {
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  if (opts.key !== null) headers.apikey = opts.key ?? s.key;
  if (opts.token) headers.authorization = `Bearer ${opts.token}`;
  const res = await fetch(`${s.origin}/auth/v1${path}`, {
    method,
    headers,
    redirect: 'manual',
    ...(opts.body !== undefined ? { body: JSON.stringify(opts.body) } : {}),
  });
  const text = await res.text();
  return { status: res.status, body: text ? (JSON.parse(text) as Record<string, any>) : null, headers: res.headers };
}

async function jwks(): Promise<{ keys: PublicJwk[] }> {
  return (await call('GET', '/.well-known/jwks.json', { key: null })).body as { keys: PublicJwk[] };
}

async function emailSignIn(email: string): Promise<TokenResponse> {
  expect((await call('POST', '/otp', { body: { email, create_user: true } })).status).toBe(200);
  const res = await call('POST', '/verify', { body: { email, token: s.latestCode(email), type: 'email' } });
  expect(res.status).toBe(200);
  return res.body as TokenResponse;
}

const claimsOf = (token: string) => JSON.parse(Buffer.from(token.split('.')[1]!, 'base64url').toString()) as Record<string, any>;

describe('auth stand-in', () => {
  it('checks the publishable key on every call but the key set and the browser step, and answers preflights', async () => {
    expect((await call('GET', '/settings', { key: null })).status).toBe(401);
    const wrong = await call('GET', '/settings', { key: 'sb_publishable_other' });
    expect([wrong.status, wrong.body?.message]).toEqual([401, 'Invalid API key']);
    const ok = await call('GET', '/settings');
    expect(ok.body?.external).toMatchObject({ google: true, email: true });
    expect((await call('GET', '/.well-known/jwks.json', { key: null })).status).toBe(200);
    const pre = await fetch(`${s.origin}/auth/v1/token`, { method: 'OPTIONS', headers: { origin: 'nibbo://app', 'access-control-request-headers': 'apikey' } });
    expect(pre.status).toBe(204);
    expect(pre.headers.get('access-control-allow-headers')).toContain('apikey');
  });

  it('signs in by e-mail code: one mail, a single-use code, a token its key set verifies with the listed claims', async () => {
    const email = 'Code.Owner@Example.test';
    expect((await call('POST', '/otp', { body: { email, create_user: true } })).status).toBe(200);
    const again = await call('POST', '/otp', { body: { email, create_user: true } });
    expect([again.status, again.body?.error_code]).toEqual([429, 'over_email_send_rate_limit']);
    expect(s.mailbox.filter((m) => m.to === 'code.owner@example.test')).toHaveLength(1);
    const code = s.latestCode(email)!;
    expect(code).toMatch(/^\d{6}$/);

    const bad = await call('POST', '/verify', { body: { email, token: code === '000000' ? '111111' : '000000', type: 'email' } });
    expect([bad.status, bad.body?.error_code]).toEqual([403, 'otp_expired']);
    const res = await call('POST', '/verify', { body: { email, token: code, type: 'email' } });
    expect(res.status).toBe(200);
    const tokens = res.body as TokenResponse;
    expect(tokens.user.email).toBe('code.owner@example.test');
    const claims = verifyWithJwks(tokens.access_token, await jwks());
    expect(claims).toMatchObject({ iss: `${s.origin}/auth/v1`, sub: tokens.user.id, email: 'code.owner@example.test', aal: 'aal1', aud: 'authenticated' });
    expect(claims?.amr).toEqual([{ method: 'otp', timestamp: Math.floor(clock / 1000) }]);
    expect(claims?.exp).toBe(Math.floor(clock / 1000) + 3600);
    const reuse = await call('POST', '/verify', { body: { email, token: code, type: 'email' } });
    expect(reuse.body?.error_code).toBe('otp_expired');
    expect((await call('POST', '/otp', { body: { email: 'new@example.test', create_user: false } })).body?.error_code).toBe('otp_disabled');
  });

  it('rotates refresh tokens and ends the session when a used one comes back', async () => {
    const first = await emailSignIn('rotate@example.test');
    const second = await call('POST', '/token?grant_type=refresh_token', { body: { refresh_token: first.refresh_token } });
    expect(second.status).toBe(200);
    expect(second.body?.refresh_token).not.toBe(first.refresh_token);
    expect((await call('GET', '/user', { token: second.body?.access_token })).status).toBe(200);

    const reused = await call('POST', '/token?grant_type=refresh_token', { body: { refresh_token: first.refresh_token } });
    expect([reused.status, reused.body?.error_code]).toEqual([400, 'refresh_token_already_used']);
    expect(s.refreshUses.get(first.refresh_token)).toBe(2);
    // The leak ends the whole session: the newer pair is dead too.
    expect((await call('POST', '/token?grant_type=refresh_token', { body: { refresh_token: second.body?.refresh_token } })).body?.error_code).toBe('refresh_token_not_found');
    expect((await call('GET', '/user', { token: second.body?.access_token })).body?.error_code).toBe('session_not_found');
  });

  it('runs the PKCE browser flow only towards allowed return addresses', async () => {
    const verifier = 'v'.repeat(43);
    const challenge = createHash('sha256').update(verifier).digest('base64url');
    const authorize = (redirect: string, method = 's256') =>
      fetch(`${s.origin}/auth/v1/authorize?` + new URLSearchParams({ provider: 'google', redirect_to: redirect, code_challenge: challenge, code_challenge_method: method }), { redirect: 'manual' });

    for (const refused of ['http://127.0.0.1:5319/nibbo-auth/x', 'http://127.0.0.1:5318/elsewhere', 'https://evil.example/nibbo-auth/x', 'http://127.0.0.1:5318/nibbo-auth/a/b']) {
      const res = await authorize(refused);
      expect([refused, res.status, res.headers.get('location')]).toEqual([refused, 400, null]);
    }
    expect((await authorize('http://127.0.0.1:5318/nibbo-auth/n', 'plain')).status).toBe(400);

    s.googleAccount = { email: 'google.owner@example.test' };
    const res = await authorize('http://127.0.0.1:5318/nibbo-auth/nonce1');
    expect(res.status).toBe(302);
    const back = new URL(res.headers.get('location')!);
    expect(back.origin + back.pathname).toBe('http://127.0.0.1:5318/nibbo-auth/nonce1');
    const code = back.searchParams.get('code')!;
    expect(code).toMatch(/^[A-Za-z0-9_-]{1,160}$/);

    const wrong = await call('POST', '/token?grant_type=pkce', { body: { auth_code: code, code_verifier: 'w'.repeat(43) } });
    expect(wrong.body?.error_code).toBe('bad_code_verifier');
    // A failed exchange spends the code, as a stolen code must not be retried.
    expect((await call('POST', '/token?grant_type=pkce', { body: { auth_code: code, code_verifier: verifier } })).body?.error_code).toBe('flow_state_not_found');

    const loc = new URL((await authorize('http://127.0.0.1:40000/nibbo-auth/abc/auth-callback.html')).headers.get('location')!);
    const ok = await call('POST', '/token?grant_type=pkce', { body: { auth_code: loc.searchParams.get('code'), code_verifier: verifier } });
    expect(ok.status).toBe(200);
    expect(ok.body?.user.email).toBe('google.owner@example.test');
    expect(claimsOf(ok.body?.access_token).amr[0].method).toBe('oauth');

    s.googleAccount = null;
    const denied = new URL((await authorize('http://127.0.0.1:5318/nibbo-auth/n')).headers.get('location')!);
    expect([denied.searchParams.get('code'), denied.searchParams.get('error')]).toEqual([null, 'access_denied']);
    s.googleAccount = { email: 'owner@example.test' };
  });

  it('enrols, challenges and verifies a TOTP factor, and raises the session to aal2', async () => {
    const start = await emailSignIn('totp@example.test');
    const token = start.access_token;
    const enrolled = await call('POST', '/factors', { token, body: { factor_type: 'totp', friendly_name: 'Pomu', issuer: 'Pomu' } });
    expect(enrolled.status).toBe(200);
    const { id, totp: t } = enrolled.body as { id: string; totp: { secret: string; qr_code: string; uri: string } };
    expect(t.qr_code).toMatch(/^<\?xml[^>]*\?><svg /);
    expect(t.uri).toContain(`secret=${t.secret}`);
    expect((await call('GET', '/user', { token })).body?.factors).toEqual([expect.objectContaining({ id, status: 'unverified', friendly_name: 'Pomu' })]);
    expect((await call('POST', '/factors', { token, body: { factor_type: 'totp', friendly_name: 'Pomu' } })).body?.error_code).toBe('mfa_factor_name_conflict');

    const ch1 = await call('POST', `/factors/${id}/challenge`, { token, body: {} });
    const wrongCode = totp(t.secret, clock + 120_000);
    expect((await call('POST', `/factors/${id}/verify`, { token, body: { challenge_id: ch1.body?.id, code: wrongCode } })).body?.error_code).toBe('mfa_verification_failed');
    // A challenge answers once, right or wrong.
    expect((await call('POST', `/factors/${id}/verify`, { token, body: { challenge_id: ch1.body?.id, code: totp(t.secret, clock) } })).body?.error_code).toBe('mfa_challenge_not_found');

    const ch2 = await call('POST', `/factors/${id}/challenge`, { token, body: {} });
    const verified = await call('POST', `/factors/${id}/verify`, { token, body: { challenge_id: ch2.body?.id, code: totp(t.secret, clock) } });
    expect(verified.status).toBe(200);
    const claims = claimsOf(verified.body?.access_token);
    expect(claims.aal).toBe('aal2');
    expect(claims.amr[0]).toEqual({ method: 'totp', timestamp: Math.floor(clock / 1000) });
    expect(claims.amr.map((e: { method: string }) => e.method)).toContain('otp');
    // The pair it replaced is spent.
    expect((await call('POST', '/token?grant_type=refresh_token', { body: { refresh_token: start.refresh_token } })).body?.error_code).toBe('refresh_token_already_used');

    const other = await emailSignIn('totp@example.test');
    expect((await call('DELETE', `/factors/${encodeURIComponent(id)}`, { token: other.access_token })).body?.error_code).toBe('insufficient_aal');
    const refreshed = await call('POST', '/token?grant_type=refresh_token', { body: { refresh_token: other.refresh_token } });
    expect(claimsOf(refreshed.body?.access_token).aal).toBe('aal1');
  });

  it('refuses tokens that are expired, signed by an unknown key or from an ended session', async () => {
    const tokens = await emailSignIn('tokens@example.test');
    expect((await call('GET', '/user', { token: s.signToken({}, { unpublished: true }) })).body?.error_code).toBe('bad_jwt');
    expect(verifyWithJwks(s.signToken({}, { unpublished: true }), await jwks())).toBeNull();
    expect((await call('GET', '/user')).status).toBe(401);

    clock += 3601_000;
    expect((await call('GET', '/user', { token: tokens.access_token })).body?.error_code).toBe('bad_jwt');
    const fresh = await call('POST', '/token?grant_type=refresh_token', { body: { refresh_token: tokens.refresh_token } });
    expect(fresh.status).toBe(200);

    expect((await call('POST', '/logout?scope=local', { token: fresh.body?.access_token, body: {} })).status).toBe(204);
    expect((await call('GET', '/user', { token: fresh.body?.access_token })).body?.error_code).toBe('session_not_found');
    expect((await call('POST', '/token?grant_type=refresh_token', { body: { refresh_token: fresh.body?.refresh_token } })).body?.error_code).toBe('refresh_token_not_found');
  });

  it('keeps an old key published across a rotation until it is retired', async () => {
    const before = s.signToken({});
    s.rotateKey();
    const after = s.signToken({});
    const set = await jwks();
    expect(set.keys).toHaveLength(2);
    expect(verifyWithJwks(before, set)).not.toBeNull();
    expect(verifyWithJwks(after, set)).not.toBeNull();
    s.retireOldKeys();
    const retired = await jwks();
    expect(verifyWithJwks(before, retired)).toBeNull();
    expect(verifyWithJwks(after, retired)).not.toBeNull();
  });

  it('serves the mailbox over HTTP and scripted answers once', async () => {
    const mail = (await (await fetch(`${s.origin}/__standin/mail?to=rotate@example.test`)).json()) as { mail: { code: string }[] };
    expect(mail.mail.at(-1)?.code).toBe(s.latestCode('rotate@example.test'));
    s.script('/auth/v1/settings', { status: 503, body: { error_code: 'unavailable' } });
    expect((await call('GET', '/settings')).status).toBe(503);
    expect((await call('GET', '/settings')).status).toBe(200);
  });
});

describe('state folder', () => {
  it('keeps keys, accounts, sessions and refresh tokens across a restart, in private files', async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'standin-state-'));
    const ask = (origin: string, method: string, p: string, o: { body?: unknown; token?: string } = {}) =>
      fetch(`${origin}/auth/v1${p}`, {
        method,
        headers: { apikey: STAND_IN_KEY, 'content-type': 'application/json', ...(o.token ? { authorization: `Bearer ${o.token}` } : {}) },
        ...(o.body !== undefined ? { body: JSON.stringify(o.body) } : {}),
      });
    try {
      const first = await startAuthStandIn({ stateDir: dir });
      const email = 'kept@example.test';
      // Signed in without HTTP: a kept-alive connection to the first server would be reused for the second.
      const signedIn = first.signIn(email);
      const id = String(signedIn.user.id);
      await first.close();

      const again = await startAuthStandIn({ stateDir: dir, port: Number(new URL(first.origin).port) });
      try {
        const user = await ask(again.origin, 'GET', '/user', { token: signedIn.access_token });
        expect([user.status, ((await user.json()) as { id: string }).id]).toEqual([200, id]);
        const refreshed = await ask(again.origin, 'POST', '/token?grant_type=refresh_token', { body: { refresh_token: signedIn.refresh_token } });
        expect(refreshed.status).toBe(200);
        expect(again.signIn(email).user.id).toBe(id);
      } finally {
        await again.close();
      }
      expect(statSync(dir).mode & 0o777).toBe(0o700);
      expect(readdirSync(dir).sort()).toEqual(['accounts.json', 'keys.json']);
      for (const f of readdirSync(dir)) expect(statSync(path.join(dir, f)).mode & 0o777).toBe(0o600);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('TOTP', () => {
  it('matches the RFC test vectors and allows one step of drift', () => {
    const key = Buffer.from('12345678901234567890');
    // RFC 4226 appendix D and RFC 6238 appendix B (SHA-1).
    expect([0, 1, 9].map((c) => hotp(key, c))).toEqual(['755224', '287082', '520489']);
    expect(hotp(key, Math.floor(59 / 30), 8)).toBe('94287082');
    expect(hotp(key, Math.floor(1111111109 / 30), 8)).toBe('07081804');
    const secret = 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ'; // the same key in base32
    expect(totp(secret, 59_000, 8)).toBe('94287082');
    const t = 1_700_000_000_000;
    expect([-30_000, 0, 30_000].map((d) => totpMatches(secret, totp(secret, t + d), t))).toEqual([true, true, true]);
    expect(totpMatches(secret, totp(secret, t + 60_000), t)).toBe(false);
    expect(totpMatches(secret, '12345', t)).toBe(false);
  });
});

describe('return address patterns', () => {
  it.each([
    ['http://127.0.0.1:5318/nibbo-auth/abc', true],
    ['http://127.0.0.1:5318/nibbo-auth/abc/x', false],
    ['http://127.0.0.1:5318/nibbo-auth/abc?x=1', false],
    ['http://127.0.0.1:53180/nibbo-auth/abc', false],
    ['http://127.0.0.1:5318/nibbo-authX/abc', false],
  ])('%s → %s', (address, ok) => {
    expect(redirectAllowed(address, ['http://127.0.0.1:5318/nibbo-auth/*'])).toBe(ok);
  });
});
