// A local stand-in for the hosted auth service (Supabase Auth), real HTTP on
// 127.0.0.1. It answers the calls the pages and the relay make under
// /auth/v1 with the same shapes and error codes as the real service: e-mail
// codes, the PKCE browser flow (Google is played by the stand-in itself),
// rotating refresh tokens, TOTP factors, ES256 access tokens and their key set.
// Tests and `make relay` start it; the program never contains it.
import { createHash, randomBytes, randomInt, randomUUID } from 'node:crypto';
import { createServer, type IncomingHttpHeaders, type IncomingMessage, type ServerResponse } from 'node:http';
import { listenLoopback } from '../../tests/support/loopbackServer';
import { loadSigningKey, newSigningKey, publicJwk, saveSigningKey, signJwt, verifyJwt, type SavedKey, type SigningKey } from './jwt';
import { stateFolder } from './stateFolder';
import { newTotpSecret, totpMatches } from './totp';

export interface AuthStandInOptions {
  /** Port on 127.0.0.1; 0 (the default) picks a free one. */
  port?: number;
  /** The publishable key every call must carry in `apikey`. */
  key?: string;
  /** Milliseconds since 1970; the default is the system clock. */
  now?: () => number;
  /** Lifetime of access tokens in seconds (3600, as the hosted service). */
  accessTtlSec?: number;
  /** Least time between two e-mail codes to one address, in seconds (60, as the hosted service). */
  otpIntervalSec?: number;
  /** Return addresses `/authorize` may redirect to; `*` matches within a path segment, `**` anything. */
  allowRedirects?: string[];
  /** The sign-in methods `/settings` reports as switched on. */
  google?: boolean;
  email?: boolean;
  /**
   * A folder for the signing keys ("keys.json") and the accounts with their
   * sessions and refresh tokens ("accounts.json"), read on start and kept up
   * to date, so a restart keeps every sign-in good. Without it all is in memory.
   */
  stateDir?: string;
}

/** A mail the stand-in "sent": tests read the code from here. */
export interface Mail {
  to: string;
  subject: string;
  text: string;
  code: string;
  at: number;
}

export interface StandInRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  headers: IncomingHttpHeaders;
  body: unknown;
}

/** A scripted answer for the next call of one path: status and JSON body, or a delay first. */
export interface ScriptedAnswer {
  status?: number;
  body?: unknown;
  delayMs?: number;
}

export interface Factor {
  id: string;
  friendly_name: string;
  factor_type: 'totp';
  status: 'verified' | 'unverified';
  secret: string;
  created_at: string;
  updated_at: string;
}

export interface StandInUser {
  id: string;
  email: string;
  providers: string[];
  created: number;
  lastSignIn: number;
  factors: Factor[];
}

export interface TokenResponse {
  access_token: string;
  token_type: 'bearer';
  expires_in: number;
  expires_at: number;
  refresh_token: string;
  user: Record<string, unknown>;
}

export interface AuthStandIn {
  /** `http://127.0.0.1:PORT`; the service's issuer is this plus `/auth/v1`. */
  readonly origin: string;
  readonly issuer: string;
  readonly key: string;
  readonly mailbox: Mail[];
  readonly requests: StandInRequest[];
  readonly users: Map<string, StandInUser>;
  /** Switch sign-in methods on and off (what `/settings` reports and the calls accept). */
  settings: { google: boolean; email: boolean };
  /** The Google account the stand-in's consent step signs in, or null to deny consent. */
  googleAccount: { email: string } | null;
  allowRedirects: string[];
  /** The newest code mailed to `email`, or null. */
  latestCode(email: string): string | null;
  /** A signed-in session for `email` without the mail round trip (creates the account). */
  signIn(email: string, opts?: { aal2?: boolean }): TokenResponse;
  /** A token with the given claims over the defaults, signed by the published key or, with `unpublished`, by a key nobody knows. */
  signToken(claims: Record<string, unknown>, opts?: { unpublished?: boolean }): string;
  /** Signs with a fresh key from now on; the old key stays published until `retireOldKeys`. */
  rotateKey(): void;
  retireOldKeys(): void;
  /** How many times each refresh token was presented (rotation tests). */
  readonly refreshUses: Map<string, number>;
  script(path: string, ...answers: ScriptedAnswer[]): void;
  reset(): void;
  close(): Promise<void>;
}

/** The publishable key of the stand-in unless told otherwise: the hosted form, 46 characters. */
export const STAND_IN_KEY = 'sb_publishable_LocalStandInKey_Pomu0000_000000';

const MAX_BODY = 64 * 1024;
const OTP_TTL_MS = 3600_000;
const FLOW_TTL_MS = 300_000;
const CHALLENGE_TTL_MS = 300_000;
const DEFAULT_REDIRECTS = ['http://127.0.0.1:5318/nibbo-auth/*'];

interface Session {
  id: string;
  userId: string;
  aal: 'aal1' | 'aal2';
  amr: { method: string; timestamp: number }[];
  refresh: string;
  ended: boolean;
}

interface SavedAccounts {
  users: StandInUser[];
  sessions: Session[];
  refreshTokens: [string, { session: string; used: boolean }][];
}

class AuthError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

const fail = (status: number, code: string, message: string): never => {
  throw new AuthError(status, code, message);
};

const iso = (ms: number): string => new Date(ms).toISOString();

/** Glob match of a whole address: `**` anything, `*` anything but "/", other characters literally. */
export function redirectAllowed(address: string, patterns: readonly string[]): boolean {
  return patterns.some((p) => {
    const re = p
      .split('**')
      .map((part) =>
        part
          .split('*')
          .map((lit) => lit.replace(/[.+?^${}()|[\]\\]/g, '\\$&'))
          .join('[^/?#]*'),
      )
      .join('.*');
    return new RegExp(`^${re}$`).test(address);
  });
}

export async function startAuthStandIn(options: AuthStandInOptions = {}): Promise<AuthStandIn> {
  const now = options.now ?? Date.now;
  const key = options.key ?? STAND_IN_KEY;
  const accessTtl = options.accessTtlSec ?? 3600;
  const otpInterval = (options.otpIntervalSec ?? 60) * 1000;

  const mailbox: Mail[] = [];
  const requests: StandInRequest[] = [];
  const scripted = new Map<string, ScriptedAnswer[]>();
  const users = new Map<string, StandInUser>();
  const sessions = new Map<string, Session>();
  /** Every refresh token ever issued, with its session; a used one stays here to detect reuse. */
  const refreshTokens = new Map<string, { session: string; used: boolean }>();
  const refreshUses = new Map<string, number>();
  const otps = new Map<string, { code: string; sentAt: number }>();
  const flows = new Map<string, { challenge: string; email: string; at: number }>();
  const challenges = new Map<string, { factor: string; user: string; at: number }>();
  const folder = options.stateDir ? stateFolder(options.stateDir) : null;
  const savedKeys = folder?.read('keys.json') as SavedKey[] | undefined;
  let keys: SigningKey[] = savedKeys?.length ? savedKeys.map(loadSigningKey) : [newSigningKey()];
  const strangerKey = newSigningKey();
  const savedAccounts = folder?.read('accounts.json') as SavedAccounts | undefined;
  for (const u of savedAccounts?.users ?? []) users.set(u.id, u);
  for (const x of savedAccounts?.sessions ?? []) sessions.set(x.id, x);
  for (const [token, entry] of savedAccounts?.refreshTokens ?? []) refreshTokens.set(token, entry);

  /** Writes what changed to the state folder, if there is one. */
  function persist(): void {
    if (!folder) return;
    folder.write('keys.json', keys.map(saveSigningKey));
    folder.write('accounts.json', {
      users: [...users.values()],
      sessions: [...sessions.values()],
      refreshTokens: [...refreshTokens],
    } satisfies SavedAccounts);
  }
  persist();
  let origin = '';

  const state = {
    settings: { google: options.google ?? true, email: options.email ?? true },
    googleAccount: { email: 'owner@example.test' } as { email: string } | null,
    allowRedirects: options.allowRedirects ?? [...DEFAULT_REDIRECTS],
  };

  const userByEmail = (email: string): StandInUser | undefined => [...users.values()].find((u) => u.email === email);

  function ensureUser(email: string, provider: string): StandInUser {
    let user = userByEmail(email);
    if (!user) {
      user = { id: randomUUID(), email, providers: [], created: now(), lastSignIn: 0, factors: [] };
      users.set(user.id, user);
    }
    if (!user.providers.includes(provider)) user.providers.push(provider);
    return user;
  }

  function userJson(user: StandInUser): Record<string, unknown> {
    const json: Record<string, unknown> = {
      id: user.id,
      aud: 'authenticated',
      role: 'authenticated',
      email: user.email,
      email_confirmed_at: iso(user.created),
      phone: '',
      confirmed_at: iso(user.created),
      last_sign_in_at: iso(user.lastSignIn || user.created),
      app_metadata: { provider: user.providers[0] ?? 'email', providers: user.providers },
      user_metadata: {},
      identities: user.providers.map((p) => ({ provider: p, identity_id: randomUUID(), user_id: user.id })),
      created_at: iso(user.created),
      updated_at: iso(user.lastSignIn || user.created),
      is_anonymous: false,
    };
    if (user.factors.length > 0) {
      json.factors = user.factors.map(({ id, friendly_name, factor_type, status, created_at, updated_at }) => ({
        id,
        friendly_name,
        factor_type,
        status,
        created_at,
        updated_at,
      }));
    }
    return json;
  }

  function baseClaims(user: StandInUser, session: Session): Record<string, unknown> {
    const iat = Math.floor(now() / 1000);
    return {
      iss: `${origin}/auth/v1`,
      sub: user.id,
      aud: 'authenticated',
      exp: iat + accessTtl,
      iat,
      email: user.email,
      phone: '',
      app_metadata: { provider: user.providers[0] ?? 'email', providers: user.providers },
      user_metadata: {},
      role: 'authenticated',
      aal: session.aal,
      amr: [...session.amr].reverse().sort((a, b) => b.timestamp - a.timestamp),
      session_id: session.id,
      is_anonymous: false,
    };
  }

  function newRefresh(session: Session): string {
    const token = randomBytes(24).toString('base64url');
    session.refresh = token;
    refreshTokens.set(token, { session: session.id, used: false });
    return token;
  }

  function tokenResponse(user: StandInUser, session: Session): TokenResponse {
    const claims = baseClaims(user, session);
    return {
      access_token: signJwt(claims, keys[0]!),
      token_type: 'bearer',
      expires_in: accessTtl,
      expires_at: claims.exp as number,
      refresh_token: newRefresh(session),
      user: userJson(user),
    };
  }

  function startSession(user: StandInUser, method: string): TokenResponse {
    const session: Session = {
      id: randomUUID(),
      userId: user.id,
      aal: 'aal1',
      amr: [{ method, timestamp: Math.floor(now() / 1000) }],
      refresh: '',
      ended: false,
    };
    sessions.set(session.id, session);
    user.lastSignIn = now();
    return tokenResponse(user, session);
  }

  function endSession(session: Session): void {
    session.ended = true;
    for (const [token, entry] of refreshTokens) if (entry.session === session.id) refreshTokens.delete(token);
  }

  /** The account and session behind the request's bearer token. */
  function caller(req: IncomingMessage): { user: StandInUser; session: Session; claims: Record<string, unknown> } {
    const header = req.headers.authorization ?? '';
    const match = /^Bearer (\S+)$/i.exec(header);
    if (!match) return fail(401, 'no_authorization', 'This endpoint requires a Bearer token');
    const claims = verifyJwt(match[1]!, keys);
    if (!claims || claims.iss !== `${origin}/auth/v1` || typeof claims.exp !== 'number') {
      return fail(403, 'bad_jwt', 'invalid JWT: unable to parse or verify signature');
    }
    if (claims.exp * 1000 <= now()) return fail(403, 'bad_jwt', 'invalid JWT: token is expired');
    const session = sessions.get(String(claims.session_id));
    const user = users.get(String(claims.sub));
    if (!session || session.ended || !user) return fail(403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    return { user, session, claims };
  }

  const emailOf = (value: unknown): string => {
    const email = typeof value === 'string' ? value.trim().toLowerCase() : '';
    if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email) || email.length > 254) {
      return fail(400, 'validation_failed', 'Unable to validate email address: invalid format');
    }
    return email;
  };

  const textOf = (value: unknown, what: string): string =>
    typeof value === 'string' && value !== '' ? value : fail(400, 'validation_failed', `${what} is required`);

  // ---- the calls -------------------------------------------------------

  function settings(): unknown {
    return {
      external: {
        anonymous_users: false,
        apple: false,
        github: false,
        google: state.settings.google,
        email: state.settings.email,
        phone: false,
      },
      disable_signup: false,
      mailer_autoconfirm: false,
      phone_autoconfirm: false,
      sms_provider: '',
      saml_enabled: false,
    };
  }

  function requestOtp(body: Record<string, unknown>): unknown {
    if (!state.settings.email) fail(422, 'email_provider_disabled', 'Email logins are disabled');
    const email = emailOf(body.email);
    if (!userByEmail(email) && body.create_user === false) fail(422, 'otp_disabled', 'Signups not allowed for otp');
    const last = otps.get(email);
    if (last && now() - last.sentAt < otpInterval) {
      const wait = Math.ceil((otpInterval - (now() - last.sentAt)) / 1000);
      fail(429, 'over_email_send_rate_limit', `For security purposes, you can only request this after ${wait} seconds.`);
    }
    const code = String(randomInt(0, 1_000_000)).padStart(6, '0');
    otps.set(email, { code, sentAt: now() });
    mailbox.push({ to: email, subject: 'Your sign-in code', text: `Enter this code to sign in: ${code}`, code, at: now() });
    return {};
  }

  function verifyOtp(body: Record<string, unknown>): TokenResponse {
    if (body.type !== 'email' && body.type !== 'magiclink' && body.type !== 'signup') {
      fail(400, 'validation_failed', 'Verify requires a verification type');
    }
    const email = emailOf(body.email);
    const token = textOf(body.token, 'Token');
    const sent = otps.get(email);
    if (!sent || now() - sent.sentAt > OTP_TTL_MS || sent.code !== token) {
      fail(403, 'otp_expired', 'Token has expired or is invalid');
    }
    otps.delete(email);
    return startSession(ensureUser(email, 'email'), 'otp');
  }

  function refresh(body: Record<string, unknown>): TokenResponse {
    const token = textOf(body.refresh_token, 'Refresh token');
    refreshUses.set(token, (refreshUses.get(token) ?? 0) + 1);
    const entry = refreshTokens.get(token);
    const session = entry && sessions.get(entry.session);
    if (!entry || !session || session.ended) return fail(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    if (entry.used) {
      // A used token coming back means it leaked or a client raced itself:
      // the whole session ends, as the hosted service does.
      endSession(session);
      return fail(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
    }
    entry.used = true;
    const user = users.get(session.userId)!;
    return tokenResponse(user, session);
  }

  function pkce(body: Record<string, unknown>): TokenResponse {
    const code = textOf(body.auth_code, 'Auth code');
    const verifier = textOf(body.code_verifier, 'Code verifier');
    const flow = flows.get(code);
    if (!flow) return fail(404, 'flow_state_not_found', 'invalid flow state, no valid flow state found');
    flows.delete(code);
    if (now() - flow.at > FLOW_TTL_MS) fail(400, 'flow_state_expired', 'invalid flow state, flow state has expired');
    if (createHash('sha256').update(verifier).digest('base64url') !== flow.challenge) {
      fail(400, 'bad_code_verifier', 'code challenge does not match previously saved code verifier');
    }
    return startSession(ensureUser(flow.email, 'google'), 'oauth');
  }

  /** The browser's first stop: checks the request, plays Google's consent, and returns to the caller's address. */
  function authorize(query: URLSearchParams, res: ServerResponse): void {
    const redirectTo = query.get('redirect_to') ?? '';
    const challenge = query.get('code_challenge') ?? '';
    if (query.get('provider') !== 'google' || !state.settings.google) {
      fail(400, 'validation_failed', 'Unsupported provider: provider is not enabled');
    }
    if (!redirectAllowed(redirectTo, state.allowRedirects)) {
      fail(400, 'validation_failed', 'redirect_to is not an allowed return address');
    }
    if ((query.get('code_challenge_method') ?? '').toLowerCase() !== 's256' || !/^[A-Za-z0-9._~-]{43,128}$/.test(challenge)) {
      fail(400, 'validation_failed', 'PKCE flow requires code_challenge and code_challenge_method s256');
    }
    const back = new URL(redirectTo);
    if (state.googleAccount) {
      const code = randomUUID();
      flows.set(code, { challenge, email: state.googleAccount.email.toLowerCase(), at: now() });
      back.searchParams.append('code', code);
    } else {
      back.searchParams.append('error', 'access_denied');
      back.searchParams.append('error_description', 'The owner did not allow the sign-in');
    }
    res.writeHead(302, { location: back.href, 'cache-control': 'no-store' });
    res.end();
  }

  function enrol(user: StandInUser, session: Session, body: Record<string, unknown>): unknown {
    if (body.factor_type !== 'totp') fail(422, 'validation_failed', 'factor_type needs to be totp');
    if (user.factors.some((f) => f.status === 'verified') && session.aal !== 'aal2') {
      fail(422, 'insufficient_aal', 'AAL2 required to enroll a new factor');
    }
    const name = typeof body.friendly_name === 'string' ? body.friendly_name : '';
    if (name && user.factors.some((f) => f.friendly_name === name)) {
      fail(422, 'mfa_factor_name_conflict', `A factor with the friendly name "${name}" for this user already exists`);
    }
    if (user.factors.filter((f) => f.status === 'unverified').length >= 10) {
      fail(422, 'too_many_enrolled_mfa_factors', 'Maximum number of unverified factors reached');
    }
    const issuer = typeof body.issuer === 'string' && body.issuer ? body.issuer : 'localhost';
    const factor: Factor = {
      id: randomUUID(),
      friendly_name: name,
      factor_type: 'totp',
      status: 'unverified',
      secret: newTotpSecret(),
      created_at: iso(now()),
      updated_at: iso(now()),
    };
    user.factors.push(factor);
    const uri = `otpauth://totp/${encodeURIComponent(issuer)}:${encodeURIComponent(user.email)}?secret=${factor.secret}&issuer=${encodeURIComponent(issuer)}`;
    return { id: factor.id, type: 'totp', friendly_name: name, totp: { qr_code: qrStandIn(uri), secret: factor.secret, uri } };
  }

  function factorOf(user: StandInUser, id: string): Factor {
    return user.factors.find((f) => f.id === id) ?? fail(404, 'mfa_factor_not_found', 'Factor not found');
  }

  function challenge(user: StandInUser, factorId: string): unknown {
    const factor = factorOf(user, factorId);
    const id = randomUUID();
    challenges.set(id, { factor: factor.id, user: user.id, at: now() });
    return { id, type: 'totp', expires_at: Math.floor((now() + CHALLENGE_TTL_MS) / 1000) };
  }

  function verifyFactor(user: StandInUser, session: Session, factorId: string, body: Record<string, unknown>): TokenResponse {
    const factor = factorOf(user, factorId);
    const ch = challenges.get(String(body.challenge_id));
    if (!ch || ch.factor !== factor.id || ch.user !== user.id) return fail(404, 'mfa_challenge_not_found', 'Challenge not found');
    challenges.delete(String(body.challenge_id));
    if (now() - ch.at > CHALLENGE_TTL_MS) fail(422, 'mfa_challenge_expired', 'MFA challenge has expired, verify against another challenge');
    if (!totpMatches(factor.secret, String(body.code ?? ''), now())) fail(422, 'mfa_verification_failed', 'Invalid TOTP code entered');
    factor.status = 'verified';
    factor.updated_at = iso(now());
    session.aal = 'aal2';
    session.amr = session.amr.filter((e) => e.method !== 'totp');
    session.amr.push({ method: 'totp', timestamp: Math.floor(now() / 1000) });
    // The new tokens replace the old pair: the old refresh token counts as used.
    const old = refreshTokens.get(session.refresh);
    if (old) old.used = true;
    return tokenResponse(user, session);
  }

  function unenrol(user: StandInUser, session: Session, factorId: string): unknown {
    const factor = factorOf(user, factorId);
    if (factor.status === 'verified' && session.aal !== 'aal2') fail(422, 'insufficient_aal', 'AAL2 required to unenroll a verified factor');
    user.factors = user.factors.filter((f) => f !== factor);
    return { id: factor.id };
  }

  function logout(user: StandInUser, session: Session, scope: string): void {
    if (scope === 'global' || scope === 'others') {
      for (const s of sessions.values()) if (s.userId === user.id && (scope === 'global' || s !== session)) endSession(s);
    } else {
      endSession(session);
    }
  }

  // ---- HTTP --------------------------------------------------------------

  async function readBody(req: IncomingMessage): Promise<unknown> {
    const chunks: Buffer[] = [];
    let size = 0;
    for await (const chunk of req) {
      size += (chunk as Buffer).length;
      if (size > MAX_BODY) fail(413, 'request_too_large', 'Request body too large');
      chunks.push(chunk as Buffer);
    }
    const text = Buffer.concat(chunks).toString('utf8');
    if (text.trim() === '') return {};
    try {
      return JSON.parse(text);
    } catch {
      return fail(400, 'bad_json', 'Could not parse request body as JSON');
    }
  }

  const objectOf = (value: unknown): Record<string, unknown> =>
    value !== null && typeof value === 'object' && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : fail(400, 'bad_json', 'Request body must be a JSON object');

  function send(res: ServerResponse, status: number, body: unknown): void {
    if (status === 204) {
      res.writeHead(204);
      res.end();
      return;
    }
    const text = JSON.stringify(body);
    res.writeHead(status, { 'content-type': 'application/json', 'cache-control': 'no-store' });
    res.end(text);
  }

  async function route(req: IncomingMessage, res: ServerResponse, url: URL, body: unknown): Promise<void> {
    const method = req.method ?? 'GET';
    const path = url.pathname.slice('/auth/v1'.length);
    const q = url.searchParams;
    if (method === 'GET' && path === '/.well-known/jwks.json') {
      res.setHeader('cache-control', 'public, max-age=600');
      return send(res, 200, { keys: keys.map(publicJwk) });
    }
    if (method === 'GET' && path === '/authorize') return authorize(q, res);

    // Everything else passes the API gateway's key check first.
    const apikey = req.headers.apikey;
    if (apikey === undefined) return send(res, 401, { message: 'No API key found in request', hint: 'No `apikey` request header or url param was found.' });
    if (apikey !== key) return send(res, 401, { message: 'Invalid API key', hint: 'Double check your Supabase `anon` or `service_role` API key.' });

    if (method === 'GET' && path === '/settings') return send(res, 200, settings());
    if (method === 'GET' && path === '/health') return send(res, 200, { version: 'stand-in', name: 'GoTrue' });
    if (method === 'POST' && path === '/otp') return send(res, 200, requestOtp(objectOf(body)));
    if (method === 'POST' && path === '/verify') return send(res, 200, verifyOtp(objectOf(body)));
    if (method === 'POST' && path === '/token') {
      const grant = q.get('grant_type');
      if (grant === 'refresh_token') return send(res, 200, refresh(objectOf(body)));
      if (grant === 'pkce') return send(res, 200, pkce(objectOf(body)));
      return fail(400, 'unsupported_grant_type', 'unsupported_grant_type');
    }
    const who = caller(req);
    if (method === 'GET' && path === '/user') return send(res, 200, userJson(who.user));
    if (method === 'POST' && path === '/logout') {
      logout(who.user, who.session, q.get('scope') ?? 'global');
      return send(res, 204, null);
    }
    if (method === 'POST' && path === '/factors') return send(res, 200, enrol(who.user, who.session, objectOf(body)));
    const factorPath = /^\/factors\/([^/]+)(\/challenge|\/verify)?$/.exec(path);
    if (factorPath) {
      const id = decodeURIComponent(factorPath[1]!);
      if (method === 'DELETE' && !factorPath[2]) return send(res, 200, unenrol(who.user, who.session, id));
      if (method === 'POST' && factorPath[2] === '/challenge') return send(res, 200, challenge(who.user, id));
      if (method === 'POST' && factorPath[2] === '/verify') return send(res, 200, verifyFactor(who.user, who.session, id, objectOf(body)));
    }
    return fail(404, 'not_found', 'Not found');
  }

  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    // The hosted service answers any page origin; browsers ask first for calls with headers.
    res.setHeader('access-control-allow-origin', '*');
    res.setHeader('access-control-allow-headers', 'apikey, authorization, content-type, x-client-info, x-supabase-api-version');
    res.setHeader('access-control-allow-methods', 'GET, POST, PUT, DELETE, OPTIONS');
    res.setHeader('access-control-max-age', '86400');
    try {
      if (req.method === 'OPTIONS') return send(res, 204, null);
      if (url.pathname === '/__standin/mail' && req.method === 'GET') {
        const to = (url.searchParams.get('to') ?? '').toLowerCase();
        return send(res, 200, { mail: mailbox.filter((m) => !to || m.to === to) });
      }
      if (!url.pathname.startsWith('/auth/v1/')) return fail(404, 'not_found', 'Not found');
      const body = req.method === 'GET' || req.method === 'DELETE' ? {} : await readBody(req);
      requests.push({
        method: req.method ?? 'GET',
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        headers: req.headers,
        body,
      });
      const answer = scripted.get(url.pathname)?.shift();
      if (answer) {
        if (answer.delayMs) await new Promise((ok) => setTimeout(ok, answer.delayMs));
        if (answer.status !== undefined || answer.body !== undefined) return send(res, answer.status ?? 200, answer.body ?? {});
      }
      await route(req, res, url, body);
    } catch (e) {
      if (res.headersSent) return void res.end();
      if (e instanceof AuthError) return send(res, e.status, { code: e.status, error_code: e.code, msg: e.message });
      send(res, 500, { code: 500, error_code: 'unexpected_failure', msg: 'Unexpected failure' });
    } finally {
      persist();
    }
  });
  const loopback = await listenLoopback(server, options.port ?? 0);
  origin = loopback.origin;

  return {
    origin,
    issuer: `${origin}/auth/v1`,
    key,
    mailbox,
    requests,
    users,
    refreshUses,
    get settings() {
      return state.settings;
    },
    set settings(v) {
      state.settings = v;
    },
    get googleAccount() {
      return state.googleAccount;
    },
    set googleAccount(v) {
      state.googleAccount = v;
    },
    get allowRedirects() {
      return state.allowRedirects;
    },
    set allowRedirects(v) {
      state.allowRedirects = v;
    },
    latestCode(email) {
      const to = email.trim().toLowerCase();
      for (let i = mailbox.length - 1; i >= 0; i--) if (mailbox[i]!.to === to) return mailbox[i]!.code;
      return null;
    },
    signIn(email, opts = {}) {
      const user = ensureUser(email.trim().toLowerCase(), 'email');
      const first = startSession(user, 'otp');
      persist();
      if (!opts.aal2) return first;
      const session = sessions.get(String(verifyJwt(first.access_token, keys)!.session_id))!;
      session.aal = 'aal2';
      session.amr.push({ method: 'totp', timestamp: Math.floor(now() / 1000) });
      refreshTokens.get(first.refresh_token)!.used = true;
      const second = tokenResponse(user, session);
      persist();
      return second;
    },
    signToken(claims, opts = {}) {
      const iat = Math.floor(now() / 1000);
      const base = {
        iss: `${origin}/auth/v1`,
        sub: randomUUID(),
        aud: 'authenticated',
        exp: iat + accessTtl,
        iat,
        email: 'someone@example.test',
        role: 'authenticated',
        aal: 'aal1',
        amr: [{ method: 'otp', timestamp: iat }],
        session_id: randomUUID(),
      };
      return signJwt({ ...base, ...claims }, opts.unpublished ? strangerKey : keys[0]!);
    },
    rotateKey() {
      keys = [newSigningKey(), ...keys];
      persist();
    },
    retireOldKeys() {
      keys = keys.slice(0, 1);
      persist();
    },
    script(path, ...answers) {
      const list = scripted.get(path) ?? [];
      list.push(...answers);
      scripted.set(path, list);
    },
    reset() {
      requests.length = 0;
      scripted.clear();
    },
    close: loopback.close,
  };
}

/**
 * The enrolment picture. Not a scannable QR code: a small SVG carrying the
 * otpauth address as its title, which is all tests and a local trial need
 * (people type the secret shown beside it).
 */
function qrStandIn(uri: string): string {
  const safe = uri.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  return (
    '<?xml version="1.0" encoding="UTF-8"?>' +
    `<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160"><title>${safe}</title>` +
    '<rect width="160" height="160" fill="#fff"/><rect x="16" y="16" width="40" height="40" fill="#000"/>' +
    '<rect x="104" y="16" width="40" height="40" fill="#000"/><rect x="16" y="104" width="40" height="40" fill="#000"/></svg>'
  );
}
