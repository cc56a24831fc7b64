// The account session of the effective service: the stored record, every
// request to the auth service, refreshing (one window at a time, under the
// session lock, so a refresh token is spent once), the relay request the
// cloud features make, the e-mail code sign-in and signing out.
import { fromBase64Url, isPlainObject, loadJson, removeKey, systemClock, type Clock } from '../shared';
import { CloudError, isCloudError, invalidSession, serviceChanged, signInRequired } from './error';
import { SESSION_LOCK, withLock, type LockManagerLike } from './locks';
import { pageLedger, refreshHash, type RefreshLedger } from './refreshLedger';
import { isSealed, keepingOf, pageSealer, type RefreshKeeping, type RefreshSealer } from './refreshSeal';
import { SESSION_KEY, pageService, type EffectiveService } from './service';

export interface SessionRecord {
  /** The auth origin the session was made with. */
  issuer: string;
  /** The account id (the token's `sub`). */
  user: string;
  email: string;
  access: string;
  /** The refresh token; in the desktop program its sealed form. */
  refresh: string;
  /** Access token expiry, ms since 1970. */
  expires: number;
  /** The latest authenticator check the token proves (ms), or 0. */
  mfa: number;
}

/** A device acting in a relay call. */
export interface DeviceIdentity {
  id: string;
  credential: string;
}

export const MSG_SIGN_IN_FIRST = 'Sign in to Pomu first.';
export const AUTH_TIMEOUT_MS = 15_000;
export const RELAY_TIMEOUT_MS = 30_000;
export const RELAY_SIGNAL_TIMEOUT_MS = 15_000;
/** How long a window waits for the record another window's refresh stored. */
export const LEDGER_WAIT_MS = 3000;
const LEDGER_POLL_MS = 10;
/** A token closer than this to its expiry is refreshed before use. */
export const REFRESH_MARGIN_MS = 60_000;

/** Refusals that mean the account is signed out on this computer. */
export const SIGNED_OUT_CODES: ReadonlySet<string> = new Set([
  'refresh_token_not_found',
  'refresh_token_already_used',
  'session_not_found',
  'session_expired',
  'user_not_found',
  'user_banned',
  'invalid_grant',
]);

const text = (v: unknown): v is string => typeof v === 'string';
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The stored record as usable fields, or null. */
export function normaliseSession(value: unknown): SessionRecord | null {
  if (!isPlainObject(value)) return null;
  const { issuer, user, email, access, refresh, expires, mfa } = value;
  if (!text(issuer) || !text(user) || user === '' || !text(access) || access === '' || !text(refresh) || refresh === '' || !finite(expires)) {
    return null;
  }
  return { issuer, user, email: text(email) ? email : '', access, refresh, expires, mfa: finite(mfa) && mfa > 0 ? mfa : 0 };
}

/** The claims of a JWT's payload, unverified (the services verify tokens), or null. */
export function tokenClaims(token: unknown): Record<string, unknown> | null {
  if (!text(token)) return null;
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    const claims: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(fromBase64Url(parts[1]!)));
    return isPlainObject(claims) ? claims : null;
  } catch {
    return null;
  }
}

/** When the token proves an authenticator check: the newest TOTP entry of an aal2 token (ms), else 0. */
export function mfaTime(claims: Record<string, unknown>): number {
  if (claims.aal !== 'aal2' || !Array.isArray(claims.amr)) return 0;
  let latest = 0;
  for (const entry of claims.amr) {
    if (isPlainObject(entry) && entry.method === 'totp' && finite(entry.timestamp)) latest = Math.max(latest, entry.timestamp * 1000);
  }
  return latest;
}

/** The largest relay answer read (a full history page is about 1.3 MB); a longer one counts as unreadable. */
export const RELAY_ANSWER_MAX_BYTES = 4 * 1024 * 1024;

/** The body's text, or null once it grows past `longest` bytes (the rest is not read). */
async function limitedText(res: Response, longest: number): Promise<string | null> {
  if (Number(res.headers.get('Content-Length') ?? '0') > longest) {
    await res.body?.cancel();
    return null;
  }
  const reader = res.body?.getReader();
  if (!reader) return '';
  const parts: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > longest) {
      await reader.cancel();
      return null;
    }
    parts.push(value);
  }
  const all = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    all.set(p, at);
    at += p.byteLength;
  }
  return new TextDecoder().decode(all);
}

async function jsonBody(res: Response, longest = Infinity): Promise<unknown> {
  try {
    const body = longest === Infinity ? await res.text() : await limitedText(res, longest);
    return body === '' || body === null ? null : (JSON.parse(body) as unknown);
  } catch {
    return null;
  }
}

export interface AccountOptions {
  service: EffectiveService;
  clock?: Clock;
  fetch?: typeof fetch;
  locks?: LockManagerLike | null;
  /** Seals refresh tokens before they are stored (the desktop program); null keeps them as they are. */
  sealer?: RefreshSealer | null;
  /** Where a refresh is noted for the other window; the page's IndexedDB by default. */
  ledger?: RefreshLedger | null;
}

export interface AuthRequest {
  body?: unknown;
  token?: string;
  method?: 'GET' | 'POST' | 'DELETE';
}

export class CloudAccount {
  readonly service: EffectiveService;
  private readonly clock: Clock;
  private readonly doFetch: typeof fetch;
  /** The lock manager the account's locked steps use (undefined: the page's). */
  readonly lockManager: LockManagerLike | null | undefined;
  private readonly sealer: RefreshSealer | null;
  private readonly ledger: RefreshLedger | null;
  /**
   * The owner's choice for the next sign-in where no Secret Service guards
   * this computer's key: keep the sign-in on this computer (true), or only
   * for the running program (false, the default). With a Secret Service a
   * sign-in is always kept.
   */
  keepSignInHere = false;

  constructor(options: AccountOptions) {
    this.service = options.service;
    this.clock = options.clock ?? systemClock;
    this.doFetch = options.fetch ?? globalThis.fetch.bind(globalThis);
    this.lockManager = options.locks;
    this.sealer = options.sealer ?? null;
    this.ledger = options.ledger === undefined ? pageLedger() : options.ledger;
  }

  private stored(): SessionRecord | null {
    return normaliseSession(loadJson(SESSION_KEY, null, this.service.store));
  }

  /** The session record when it counts: a service, unchanged since the page loaded, and its issuer. */
  current(): SessionRecord | null {
    const settings = this.service.settings;
    if (!settings || !this.service.unchanged()) return null;
    const record = this.stored();
    return record && record.issuer === settings.auth ? record : null;
  }

  require(): SessionRecord {
    const record = this.current();
    if (!record) throw new Error(MSG_SIGN_IN_FIRST);
    return record;
  }

  /** A session whose access token lasts more than another minute, refreshed under the session lock when needed. */
  async fresh(): Promise<SessionRecord> {
    this.service.require();
    const seen = this.current();
    if (!seen) throw signInRequired();
    if (seen.expires > this.clock.now() + REFRESH_MARGIN_MS) return seen;
    return withLock(SESSION_LOCK, () => this.refreshHeld(), this.lockManager);
  }

  private async refreshHeld(): Promise<SessionRecord> {
    // Read again inside the lock: the other window may have refreshed already.
    const record = this.current();
    if (!record) throw signInRequired();
    if (record.expires > this.clock.now() + REFRESH_MARGIN_MS) return record;
    const used = record.refresh;
    const next = await this.ledger?.successor(used);
    if (next) return this.awaitRecord(next);
    const token = await this.plainRefresh(record).catch((e: unknown) => {
      // The key that sealed it is gone (a sign-in kept for an earlier run, a
      // lost key file): only a new sign-in helps. A token kept for a run can
      // never open again, so its record goes; one kept on this computer stays,
      // as its key may only be out of reach for now (a locked keyring).
      if (isCloudError(e)) throw e;
      if (keepingOf(used) === 'run' && this.stored()?.refresh === used) removeKey(SESSION_KEY, this.service.store);
      throw signInRequired();
    });
    let response: unknown;
    try {
      response = await this.authRequest('/token?grant_type=refresh_token', { body: { refresh_token: token } });
    } catch (e) {
      if (isCloudError(e) && SIGNED_OUT_CODES.has(e.code) && this.stored()?.refresh === used) removeKey(SESSION_KEY, this.service.store);
      throw e;
    }
    // Another sign-in replaced the record meanwhile: it is not ours to overwrite.
    if (this.stored()?.refresh !== used) throw signInRequired();
    const fresh = await this.storeTokens(response, record.email, record);
    await this.ledger?.spent(used, fresh.refresh);
    return fresh;
  }

  /** The record another window stored after spending our refresh token, once its write reaches this window. */
  private async awaitRecord(nextHash: string): Promise<SessionRecord> {
    // Counted in polls, not by the page clock: this waits on the platform, not on the session's time.
    for (let waited = 0; ; waited += LEDGER_POLL_MS) {
      const record = this.current();
      if (!record) throw signInRequired();
      if ((await refreshHash(record.refresh)) === nextHash) return record;
      if (waited >= LEDGER_WAIT_MS) throw new CloudError('cloud_unavailable', 503);
      await new Promise((ok) => setTimeout(ok, LEDGER_POLL_MS));
    }
  }

  private async plainRefresh(record: SessionRecord): Promise<string> {
    if (!isSealed(record.refresh)) return record.refresh;
    if (!this.sealer) throw signInRequired();
    return this.sealer.open(record.refresh, record.issuer, record.user);
  }

  /** A request to the auth service under `/auth/v1`; the parsed body, or a cloud error. */
  async authRequest(path: string, request: AuthRequest = {}): Promise<unknown> {
    const settings = this.service.require();
    const headers: Record<string, string> = { apikey: settings.key, 'Content-Type': 'application/json' };
    if (request.token) headers.Authorization = `Bearer ${request.token}`;
    let res: Response;
    try {
      res = await this.doFetch(`${settings.auth}/auth/v1${path}`, {
        method: request.method ?? 'POST',
        headers,
        ...(request.body !== undefined ? { body: JSON.stringify(request.body) } : {}),
        credentials: 'omit',
        cache: 'no-store',
        redirect: 'error',
        signal: AbortSignal.timeout(AUTH_TIMEOUT_MS),
      });
    } catch {
      throw new CloudError('cloud_unavailable', 503);
    }
    const body = await jsonBody(res);
    if (!res.ok) {
      const o = isPlainObject(body) ? body : {};
      const code = text(o.error_code) && o.error_code ? o.error_code : text(o.code) && o.code ? o.code : 'sign_in_failed';
      throw new CloudError(code, res.status);
    }
    return body;
  }

  /** How a new sign-in's refresh token is kept (see `keepSignInHere`). */
  private async signInKeeping(): Promise<RefreshKeeping> {
    if (!this.sealer || this.keepSignInHere) return 'computer';
    // A host that cannot say is taken to have no Secret Service.
    return (await this.sealer.secretService().catch(() => false)) ? 'computer' : 'run';
  }

  /**
   * Writes the session a token response describes; `fallbackEmail` when
   * neither the response nor the token names one. A response that renews
   * `replacing` keeps its refresh token the way that record did.
   */
  async storeTokens(response: unknown, fallbackEmail: string, replacing?: SessionRecord): Promise<SessionRecord> {
    if (!this.service.unchanged()) throw serviceChanged();
    const settings = this.service.require();
    const r = isPlainObject(response) ? response : {};
    const claims = tokenClaims(r.access_token);
    if (!claims || !text(claims.sub) || claims.sub === '' || claims.iss !== `${settings.auth}/auth/v1` || !finite(claims.exp)) {
      throw invalidSession();
    }
    if (!text(r.refresh_token) || r.refresh_token === '') throw invalidSession();
    const userEmail = isPlainObject(r.user) && text(r.user.email) && r.user.email ? r.user.email : null;
    const email = userEmail ?? (text(claims.email) && claims.email ? claims.email : fallbackEmail);
    let refresh = r.refresh_token;
    if (this.sealer) {
      const keeping = replacing ? keepingOf(replacing.refresh) : await this.signInKeeping();
      refresh = await this.sealer.seal(r.refresh_token, settings.auth, claims.sub, keeping);
    }
    if (!this.service.unchanged()) throw serviceChanged();
    const record: SessionRecord = {
      issuer: settings.auth,
      user: claims.sub,
      email,
      access: r.access_token as string,
      refresh,
      expires: claims.exp * 1000,
      mfa: mfaTime(claims),
    };
    const textForm = JSON.stringify(record);
    try {
      this.service.store?.setItem(SESSION_KEY, textForm);
    } catch {
      // read back below
    }
    if (this.service.store?.getItem(SESSION_KEY) !== textForm) throw new CloudError('local_storage_unavailable', 507);
    return record;
  }

  /**
   * A call to the relay for the signed-in account (and `device`, when given).
   * The caller's `signal` ends it early (its reason is thrown), otherwise it
   * gives up after 30 s.
   */
  async relayRequest(path: string, body: object = {}, device: DeviceIdentity | null = null, signal: AbortSignal | null = null): Promise<Record<string, unknown>> {
    const session = await this.fresh();
    const settings = this.service.require();
    const headers: Record<string, string> = { Authorization: `Bearer ${session.access}`, 'Content-Type': 'application/json' };
    if (device) {
      headers['X-Nibbo-Device'] = device.id;
      headers['X-Nibbo-Credential'] = device.credential;
    }
    const limit = signal ? AbortSignal.any([signal, AbortSignal.timeout(RELAY_SIGNAL_TIMEOUT_MS)]) : AbortSignal.timeout(RELAY_TIMEOUT_MS);
    let res: Response;
    try {
      res = await this.doFetch(`${settings.relay}/v2/${path}`, {
        method: 'POST',
        headers,
        body: JSON.stringify(body),
        credentials: 'omit',
        cache: 'no-store',
        redirect: 'error',
        signal: limit,
      });
    } catch (e) {
      if (signal?.aborted) throw signal.reason ?? e;
      throw new CloudError('cloud_unavailable', 503);
    }
    const parsed = await jsonBody(res, RELAY_ANSWER_MAX_BYTES);
    if (!res.ok || !isPlainObject(parsed)) {
      const code = isPlainObject(parsed) && text(parsed.error) && parsed.error ? parsed.error : 'cloud_unavailable';
      throw new CloudError(code, res.status);
    }
    return parsed;
  }

  /** Mails a sign-in code to `email` (the account is made on first use). */
  async requestEmailCode(email: string): Promise<void> {
    await this.authRequest('/otp', { body: { email: email.trim(), create_user: true } });
  }

  async signInWithEmailCode(email: string, code: string): Promise<SessionRecord> {
    const address = email.trim();
    const response = await this.authRequest('/verify', { body: { email: address, token: code.trim(), type: 'email' } });
    return this.storeTokens(response, address);
  }

  /** Signs this computer out; the service is told when it can be, and its refusal changes nothing. */
  async signOut(): Promise<void> {
    await withLock(
      SESSION_LOCK,
      async () => {
        if (!this.service.unchanged()) throw serviceChanged();
        const record = this.current();
        removeKey(SESSION_KEY, this.service.store);
        if (!record) return;
        try {
          await this.authRequest('/logout?scope=local', { body: {}, token: record.access });
        } catch {
          // signed out here either way
        }
      },
      this.lockManager,
    );
  }
}

let pageOne: CloudAccount | null = null;

/** This page's account: its effective service, and the host's sealing in the desktop program. */
export function pageAccount(): CloudAccount {
  pageOne ??= new CloudAccount({ service: pageService(), sealer: pageSealer() });
  return pageOne;
}
