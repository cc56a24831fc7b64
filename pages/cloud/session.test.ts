import { createServer } from 'node:http';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { FakeClock, MemoryStorage } from '../../tests/support';
import { listenLoopback, type Loopback } from '../../tests/support/loopbackServer';
import { startAuthStandIn, totp, type AuthStandIn, type TokenResponse } from '../../tools/auth-standin';
import type { HostBridge } from '../shared';
import { CALLBACK_TEXTS, callbackOutcome, readCallback } from './authCallback';
import { enrolAuthenticator, qrAddress, verifiedAuthenticator, verifyAuthenticator } from './authenticator';
import { RELEASE_CLOUD_BUILD } from './build';
import { CloudError } from './error';
import { signInWithGoogle } from './googleSignIn';
import { RUN_SEALED_PREFIX, SEALED_PREFIX, hostSealer, type RefreshSealer } from './refreshSeal';
import { SERVICE_KEY, SESSION_KEY, loadEffectiveService } from './service';
import { CloudAccount, MSG_SIGN_IN_FIRST, type SessionRecord } from './session';

const clock = new FakeClock(Date.UTC(2026, 11, 19, 6, 0, 0));
let auth: AuthStandIn;
let relay: Loopback;
const relayAnswers: { status: number; body: string }[] = [];
const relaySeen: { path: string; headers: Record<string, unknown>; body: string }[] = [];
let store: MemoryStorage;

beforeAll(async () => {
  auth = await startAuthStandIn({ now: () => clock.now(), otpIntervalSec: 0 });
  relay = await listenLoopback(
    createServer((req, res) => {
      let body = '';
      req.on('data', (c) => (body += c));
      req.on('end', () => {
        relaySeen.push({ path: req.url ?? '', headers: req.headers, body });
        const a = relayAnswers.shift() ?? { status: 200, body: '{"ok":true}' };
        res.writeHead(a.status, { 'content-type': 'application/json' });
        res.end(a.body);
      });
    }),
  );
});
afterAll(async () => {
  await auth.close();
  await relay.close();
});

const build = { ...RELEASE_CLOUD_BUILD, loopback: true };
const settings = () => ({ relay: relay.origin, auth: auth.origin, key: auth.key, label: 'Local' });

beforeEach(() => {
  store = new MemoryStorage({ [SERVICE_KEY]: JSON.stringify(settings()) });
  relayAnswers.length = 0;
  relaySeen.length = 0;
  auth.reset();
});

function account(options: { sealer?: RefreshSealer | null; storage?: MemoryStorage } = {}): CloudAccount {
  return new CloudAccount({ service: loadEffectiveService(build, options.storage ?? store), clock, locks: null, sealer: options.sealer ?? null });
}

/** Stores a session made by the stand-in directly, `ttlSec` from expiry. */
async function seeded(email: string, a = account(), ttlSec?: number): Promise<{ tokens: TokenResponse; record: SessionRecord }> {
  const tokens = auth.signIn(email);
  if (ttlSec !== undefined) {
    const claims = JSON.parse(Buffer.from(tokens.access_token.split('.')[1]!, 'base64url').toString());
    tokens.access_token = auth.signToken({ ...claims, exp: Math.floor(clock.now() / 1000) + ttlSec });
  }
  return { tokens, record: await a.storeTokens(tokens, '') };
}

const refreshCalls = () => auth.requests.filter((r) => r.query.grant_type === 'refresh_token').length;
const stored = () => JSON.parse(store.getItem(SESSION_KEY) ?? 'null') as SessionRecord | null;

async function failure(p: Promise<unknown>): Promise<{ code: string; status: number } | string> {
  try {
    await p;
  } catch (e) {
    return e instanceof CloudError ? { code: e.code, status: e.status } : (e as Error).message;
  }
  throw new Error('expected a failure');
}

describe('session rules', () => {
  type Rule = [string, () => Promise<void>];
  const rules: Rule[] = [
    [
      'a session of another issuer counts as signed out and is sent nowhere',
      async () => {
        const { record } = await seeded('issuer@example.test');
        store.setItem(SESSION_KEY, JSON.stringify({ ...record, issuer: 'https://other.supabase.co' }));
        const a = account();
        expect(a.current()).toBeNull();
        expect(() => a.require()).toThrow(MSG_SIGN_IN_FIRST);
        expect(await failure(a.relayRequest('status'))).toEqual({ code: 'sign_in_required', status: 401 });
        expect([auth.requests.length, relaySeen.length]).toEqual([0, 0]);
        expect(stored()?.issuer).toBe('https://other.supabase.co');
      },
    ],
    [
      'a token whose iss lacks /auth/v1 is refused',
      async () => {
        const tokens = auth.signIn('iss@example.test');
        tokens.access_token = auth.signToken({ iss: auth.origin });
        expect(await failure(account().storeTokens(tokens, ''))).toEqual({ code: 'invalid_session', status: 401 });
        expect(stored()).toBeNull();
      },
    ],
    [
      'an aal other than aal2 gives mfa 0 even with a TOTP entry',
      async () => {
        const t = clock.now() / 1000;
        for (const [aal, want] of [['aal1', 0], ['AAL2', 0], ['aal2', t * 1000]] as const) {
          const tokens = auth.signIn('aal@example.test');
          tokens.access_token = auth.signToken({ aal, amr: [{ method: 'otp', timestamp: t + 5 }, { method: 'totp', timestamp: t }] });
          expect([aal, (await account().storeTokens(tokens, '')).mfa]).toEqual([aal, want]);
        }
      },
    ],
    [
      'a session 59 s from expiry is refreshed before use',
      async () => {
        const { record } = await seeded('s59@example.test', account(), 59);
        const fresh = await account().fresh();
        expect(refreshCalls()).toBe(1);
        expect(fresh.access).not.toBe(record.access);
        expect(fresh.expires).toBe(clock.now() + 3600_000);
        expect(stored()).toEqual(fresh);
      },
    ],
    [
      'a session 61 s from expiry is used unchanged',
      async () => {
        const { record } = await seeded('s61@example.test', account(), 61);
        expect(await account().fresh()).toEqual(record);
        expect(refreshCalls()).toBe(0);
      },
    ],
    [
      'invalid_grant keeps a newer session the other window stored meanwhile',
      async () => {
        await seeded('grant@example.test', account(), 10);
        const other = auth.signIn('grant2@example.test');
        auth.script('/auth/v1/token', { delayMs: 60, status: 400, body: { error_code: 'invalid_grant' } });
        const refreshing = failure(account().fresh());
        await new Promise((ok) => setTimeout(ok, 20));
        // The other window signs in while this one's refresh is out.
        const newer = { record: await account().storeTokens(other, '') };
        expect(await refreshing).toEqual({ code: 'invalid_grant', status: 400 });
        expect(stored()).toEqual(newer.record);
      },
    ],
    [
      'invalid_grant of the session still stored signs out',
      async () => {
        await seeded('grant3@example.test', account(), 10);
        auth.script('/auth/v1/token', { status: 400, body: { error_code: 'invalid_grant' } });
        expect(await failure(account().fresh())).toEqual({ code: 'invalid_grant', status: 400 });
        expect(stored()).toBeNull();
      },
    ],
    [
      'a transient refresh failure keeps the session',
      async () => {
        const { record } = await seeded('flaky@example.test', account(), 10);
        auth.script('/auth/v1/token', { status: 500, body: { code: 500, msg: 'boom' } });
        expect(await failure(account().fresh())).toEqual({ code: 'sign_in_failed', status: 500 });
        expect(stored()).toEqual(record);
        expect((await account().fresh()).expires).toBeGreaterThan(record.expires);
      },
    ],
    [
      'an empty relay body counts as cloud_unavailable',
      async () => {
        await seeded('relay@example.test');
        relayAnswers.push({ status: 200, body: '' }, { status: 200, body: 'not json' }, { status: 200, body: '[1]' }, { status: 500, body: '' });
        for (const status of [200, 200, 200, 500]) expect(await failure(account().relayRequest('status'))).toEqual({ code: 'cloud_unavailable', status });
      },
    ],
  ];
  it.each(rules)('%s', async (_name, run) => run());
});

describe('account', () => {
  it('signs in by e-mail code and stores the record the token describes', async () => {
    const a = account();
    await a.requestEmailCode('  Mail.Owner@Example.test ');
    const code = auth.latestCode('mail.owner@example.test')!;
    const record = await a.signInWithEmailCode('Mail.Owner@Example.test', ` ${code} `);
    const user = [...auth.users.values()].find((u) => u.email === 'mail.owner@example.test')!;
    expect(record).toEqual({
      issuer: auth.origin,
      user: user.id,
      email: 'mail.owner@example.test',
      access: expect.any(String),
      refresh: expect.any(String),
      expires: Math.floor(clock.now() / 1000) * 1000 + 3600_000,
      mfa: 0,
    });
    expect(stored()).toEqual(record);
    expect(await failure(a.signInWithEmailCode('mail.owner@example.test', code))).toEqual({ code: 'otp_expired', status: 403 });
    const otpCall = auth.requests.find((r) => r.path === '/auth/v1/otp')!;
    expect([otpCall.headers.apikey, otpCall.body]).toEqual([auth.key, { email: 'Mail.Owner@Example.test', create_user: true }]);
  });

  it('sends relay calls with the token and the device, and passes relay error codes on', async () => {
    const { record } = await seeded('dev@example.test');
    relayAnswers.push({ status: 200, body: '{"state":"trusted"}' }, { status: 403, body: '{"error":"device_required"}' });
    expect(await account().relayRequest('status', { a: 1 }, { id: 'd1', credential: 'c1' })).toEqual({ state: 'trusted' });
    expect(relaySeen[0]).toMatchObject({
      path: '/v2/status',
      body: '{"a":1}',
      headers: { authorization: `Bearer ${record.access}`, 'x-nibbo-device': 'd1', 'x-nibbo-credential': 'c1', 'content-type': 'application/json' },
    });
    expect(await failure(account().relayRequest('history'))).toEqual({ code: 'device_required', status: 403 });
  });

  it('fails every call once another window saves other service settings', async () => {
    await seeded('moved@example.test');
    const a = account();
    store.setItem(SERVICE_KEY, JSON.stringify({ ...settings(), label: 'Changed' }));
    expect(a.current()).toBeNull();
    expect(await failure(a.requestEmailCode('x@example.test'))).toEqual({ code: 'service_changed', status: 409 });
    expect(await failure(a.signOut())).toEqual({ code: 'service_changed', status: 409 });
    expect(await failure(a.relayRequest('status'))).toEqual({ code: 'service_changed', status: 409 });
    expect(relaySeen).toEqual([]);
    expect(await failure(new CloudAccount({ service: loadEffectiveService(RELEASE_CLOUD_BUILD, new MemoryStorage()) }).requestEmailCode('x@example.test'))).toEqual({
      code: 'cloud_not_configured',
      status: 503,
    });
  });

  it('refuses to report a sign-in that storage did not keep', async () => {
    const full = new MemoryStorage({ [SERVICE_KEY]: JSON.stringify(settings()) });
    full.fill();
    expect(await failure(account({ storage: full }).storeTokens(auth.signIn('full@example.test'), ''))).toEqual({ code: 'local_storage_unavailable', status: 507 });
  });

  it('signs out here even when the service refuses, and ends the session there when it can', async () => {
    const { tokens } = await seeded('out@example.test');
    await account().signOut();
    expect(stored()).toBeNull();
    const logout = auth.requests.find((r) => r.path === '/auth/v1/logout')!;
    expect([logout.query.scope, logout.headers.authorization]).toEqual(['local', `Bearer ${tokens.access_token}`]);
    expect((await fetch(`${auth.origin}/auth/v1/user`, { headers: { apikey: auth.key, authorization: `Bearer ${tokens.access_token}` } })).status).toBe(403);

    await seeded('out2@example.test');
    auth.script('/auth/v1/logout', { status: 500, body: {} });
    await account().signOut();
    expect(stored()).toBeNull();
  });

  /** A stand-in host: "seals" by reversing bytes under a marker for its key, and checks the binding as the host does. */
  function standInHost(secretService: boolean) {
    const calls: { binding: string; protect: boolean; keep: unknown; data: number[] }[] = [];
    const host = {
      secretService,
      /** The run's own key: a new run opens nothing sealed for the last one. */
      run: 1,
      calls,
      bridge: {
        invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
          if (cmd === 'local_secret_status') return { secretService: host.secretService };
          expect(cmd).toBe('local_secret');
          const data = args.data as number[];
          const binding = args.binding as string;
          calls.push({ binding, protect: args.protect as boolean, keep: args.keep, data });
          expect(binding.startsWith('Tandrel:') && binding.length <= 128).toBe(true);
          const copy = [...data];
          const marker = args.keep === 'run' ? 100 + host.run : 7;
          if (args.protect) return [marker, ...copy.reverse()];
          if (copy[0] !== 7 && copy[0] !== 100 + host.run) throw new Error('Windows could not protect or unlock this Pomu secret.');
          return copy.slice(1).reverse();
        },
      } as unknown as HostBridge,
    };
    return host;
  }

  it('keeps the refresh token sealed in storage when a sealer is given', async () => {
    const host = standInHost(true);
    const { calls } = host;
    const sealer = hostSealer(host.bridge);
    const tokens = auth.signIn('sealed@example.test');
    const record = await account({ sealer }).storeTokens(tokens, '');
    expect(record.refresh.startsWith(SEALED_PREFIX)).toBe(true);
    expect(calls[0]!.keep).toBe('computer');
    expect(store.getItem(SESSION_KEY)).not.toContain(tokens.refresh_token);
    // The page's own copy of the plain bytes is wiped once sealed.
    expect(calls[0]!.data.every((b) => b === 0)).toBe(true);

    store.setItem(SESSION_KEY, JSON.stringify({ ...record, expires: clock.now() }));
    const fresh = await account({ sealer }).fresh();
    const refresh = auth.requests.find((r) => r.query.grant_type === 'refresh_token')!;
    expect(refresh.body).toEqual({ refresh_token: tokens.refresh_token });
    expect(fresh.refresh.startsWith(SEALED_PREFIX)).toBe(true);
    expect(new Set(calls.map((c) => c.binding)).size).toBe(1);

    // A plain browser cannot use a sealed record; a seal that no longer opens asks for a new sign-in.
    store.setItem(SESSION_KEY, JSON.stringify({ ...fresh, expires: clock.now() }));
    expect(await failure(account().fresh())).toEqual({ code: 'sign_in_required', status: 401 });
    const unreadable = { ...fresh, refresh: `${SEALED_PREFIX}AAAA`, expires: clock.now() };
    store.setItem(SESSION_KEY, JSON.stringify(unreadable));
    expect(await failure(account({ sealer }).fresh())).toEqual({ code: 'sign_in_required', status: 401 });
    // Kept on this computer, the record stays: its key may be out of reach only for now.
    expect(stored()).toEqual(unreadable);
  });

  it('without a Secret Service keeps a sign-in for the running program unless the owner keeps it here', async () => {
    const host = standInHost(false);
    const sealer = hostSealer(host.bridge);
    const a = account({ sealer });
    const { tokens, record } = await seeded('run@example.test', a, 30);
    expect(record.refresh.startsWith(RUN_SEALED_PREFIX)).toBe(true);
    expect(host.calls[0]!.keep).toBe('run');
    expect(store.getItem(SESSION_KEY)).not.toContain(tokens.refresh_token);
    // A refresh in the same run spends it and keeps the new token the same way.
    const fresh = await a.fresh();
    expect(fresh.refresh.startsWith(RUN_SEALED_PREFIX)).toBe(true);
    expect(host.calls.at(-1)!.keep).toBe('run');

    // The next run cannot open it: the record goes and the owner is asked to sign in again.
    host.run = 2;
    store.setItem(SESSION_KEY, JSON.stringify({ ...fresh, expires: clock.now() }));
    const before = refreshCalls();
    expect(await failure(account({ sealer }).fresh())).toEqual({ code: 'sign_in_required', status: 401 });
    expect(refreshCalls()).toBe(before);
    expect(stored()).toBeNull();

    // The owner's choice keeps the next sign-in on this computer, refreshes included.
    const keeping = account({ sealer });
    keeping.keepSignInHere = true;
    const kept = await seeded('kept@example.test', keeping, 30);
    expect(kept.record.refresh.startsWith(SEALED_PREFIX)).toBe(true);
    expect((await keeping.fresh()).refresh.startsWith(SEALED_PREFIX)).toBe(true);
    host.run = 3;
    store.setItem(SESSION_KEY, JSON.stringify({ ...stored(), expires: clock.now() }));
    expect((await account({ sealer }).fresh()).refresh.startsWith(SEALED_PREFIX)).toBe(true);
  });

  it('lets two pages refreshing at once spend the refresh token once', async () => {
    const { tokens } = await seeded('twice@example.test', account(), 5);
    const [one, two] = await Promise.all([account().fresh(), account().fresh()]);
    expect(one).toEqual(two);
    expect(auth.refreshUses.get(tokens.refresh_token)).toBe(1);
    expect(refreshCalls()).toBe(1);
  });
});

describe('authenticator', () => {
  it('clears abandoned own factors, enrols, verifies and then finds the verified factor', async () => {
    const { tokens } = await seeded('mfa@example.test');
    const make = (name: string) =>
      fetch(`${auth.origin}/auth/v1/factors`, {
        method: 'POST',
        headers: { apikey: auth.key, authorization: `Bearer ${tokens.access_token}`, 'content-type': 'application/json' },
        body: JSON.stringify({ factor_type: 'totp', friendly_name: name }),
      });
    await make('Nibbo');
    await make('Phone');
    const a = account();
    expect(await verifiedAuthenticator(a)).toBeNull();
    const enrolled = await enrolAuthenticator(a);
    const user = [...auth.users.values()].find((u) => u.email === 'mfa@example.test')!;
    expect(user.factors.map((f) => [f.friendly_name, f.status])).toEqual([
      ['Phone', 'unverified'],
      ['Pomu', 'unverified'],
    ]);
    expect(enrolled.qr?.startsWith('data:image/svg+xml;charset=utf-8,%3C%3Fxml')).toBe(true);

    expect(await failure(verifyAuthenticator(a, enrolled.id, '000000'))).toEqual({ code: 'mfa_verification_failed', status: 422 });
    const record = await verifyAuthenticator(a, enrolled.id, totp(enrolled.secret!, clock.now()));
    expect(record.mfa).toBe(Math.floor(clock.now() / 1000) * 1000);
    expect(record.email).toBe('mfa@example.test');
    expect(await verifiedAuthenticator(a)).toBe(enrolled.id);
    expect(await enrolAuthenticator(a)).toEqual({ id: enrolled.id });
  });

  it.each([
    ['<svg xmlns="http://www.w3.org/2000/svg"></svg>', true],
    ['<?xml version="1.0"?>\n<svg width="1"><rect/></svg>', true],
    ['data:image/svg+xml;utf-8,<svg></svg>', false],
    ['<html><svg></svg></html>', false],
    [`<svg>${'x'.repeat(128_000)}</svg>`, false],
    [42, false],
  ])('takes the QR picture %#', (qr, usable) => {
    expect(qrAddress(qr) !== null).toBe(usable);
  });
});

describe('Google sign-in in the desktop program', () => {
  it('hands the host the challenge, nonce and provider, and exchanges the code it returns', async () => {
    auth.googleAccount = { email: 'google@example.test' };
    let seen: Record<string, unknown> = {};
    const bridge = {
      invoke: async (cmd: string, args: Record<string, unknown>) => {
        seen = { cmd, ...args };
        // What the host and the owner's browser do: the authorize address, then the loopback return.
        const query = new URLSearchParams({
          provider: 'google',
          redirect_to: `http://127.0.0.1:5318/nibbo-auth/${args.nonce as string}`,
          code_challenge: args.challenge as string,
          code_challenge_method: 's256',
        });
        const res = await fetch(`${args.providerOrigin as string}/auth/v1/authorize?${query}`, { redirect: 'manual' });
        return new URL(res.headers.get('location')!).searchParams.get('code');
      },
    } as unknown as HostBridge;
    const record = await signInWithGoogle(account(), { bridge });
    expect(seen).toMatchObject({ cmd: 'cloud_google_login', providerOrigin: auth.origin });
    expect([String(seen.challenge).length, String(seen.nonce).length]).toEqual([43, 43]);
    expect(record.email).toBe('google@example.test');
  });

  it('shows the host refusal unchanged, and refuses a malformed code', async () => {
    const refusing = { invoke: async () => Promise.reject(new Error('Sign-in port is busy. Try again after closing the other sign-in.')) } as unknown as HostBridge;
    expect(await failure(signInWithGoogle(account(), { bridge: refusing }))).toBe('Sign-in port is busy. Try again after closing the other sign-in.');
    const odd = { invoke: async () => 'a b' } as unknown as HostBridge;
    expect(await failure(signInWithGoogle(account(), { bridge: odd }))).toBe('Google sign-in did not finish. Try again.');
  });
});

describe('auth-callback address', () => {
  const nonce = 'n'.repeat(43);
  it.each([
    [`/nibbo-auth/${nonce}/auth-callback.html`, '?code=abc', 'complete', 'abc'],
    [`/nibbo-auth/${nonce}/auth-callback.html`, '?code=a&code=b', 'unfinished', null],
    [`/nibbo-auth/${nonce}/auth-callback.html`, '?error=access_denied', 'unfinished', null],
    [`/nibbo-auth/${'n'.repeat(42)}/auth-callback.html`, '?code=abc', 'expired', 'abc'],
    [`/nibbo-auth/${nonce}+/auth-callback.html`, '?code=abc', 'expired', 'abc'],
    ['/auth-callback.html', '?code=abc', 'expired', 'abc'],
  ])('%s%s → %s', (path, search, outcome, code) => {
    const reading = readCallback(path, search);
    expect([callbackOutcome(reading), reading.code]).toEqual([outcome, code]);
    expect(CALLBACK_TEXTS[callbackOutcome(reading)].title.length).toBeGreaterThan(0);
  });
});
