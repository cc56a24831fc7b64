// The relay's front door: origin and CORS, sizes, tokens and body shapes are
// checked here; each call then goes to the object that owns its data.
import { verifyToken, type Account } from './auth';
import { RELAY_ERRORS } from '../../protocol/relayCalls';
import { checked } from '../../protocol/shapes';
import { RELAY_CALLS, isCall, parseBody, secret32, uuid, type Body, type CallAnswer, type CallName } from './calls';
import { sha256Hex } from './crypto';
import { errors, fail, RelayError, unwrap, type Result } from './errors';
import { limits, RateLimiter } from './limits';
import { checkTicket, importTicketKey, mintTicket } from './tickets';
import type { Settings } from './env';
import type { IndexObject } from './index-object';
import type { Caller, PairObject, StatusAnswer } from './pair';
import type { RoomObject } from './room';

/** The Worker's environment: the settings and the Durable Object bindings. */
export interface Env extends Settings {
  PAIRS: DurableObjectNamespace<PairObject>;
  INDEX: DurableObjectNamespace<IndexObject>;
  ROOMS: DurableObjectNamespace<RoomObject>;
}

export { IndexObject } from './index-object';
export { PairObject } from './pair';
export { RoomObject } from './room';

const allowHeaders = 'Authorization, Content-Type, X-Nibbo-Device, X-Nibbo-Credential';

export function allowedOrigins(list: string | undefined): Set<string> {
  return new Set((list ?? '').split(/[\s,]+/).map((o) => o.trim().replace(/\/+$/, '')).filter(Boolean));
}

function corsHeaders(origin: string | null): Headers {
  const h = new Headers({ Vary: 'Origin' });
  if (origin) {
    h.set('Access-Control-Allow-Origin', origin);
    h.set('Access-Control-Expose-Headers', 'Retry-After');
  }
  return h;
}

function answer(status: number, value: object, origin: string | null, retryAfter?: number): Response {
  const headers = corsHeaders(origin);
  headers.set('Content-Type', 'application/json');
  headers.set('Cache-Control', 'no-store');
  if (retryAfter !== undefined) headers.set('Retry-After', String(retryAfter));
  return new Response(JSON.stringify(value), { status, headers });
}

const index = (env: Env, account: string) => env.INDEX.get(env.INDEX.idFromName(`acct:${account}`));
const pairOf = (env: Env, pair: string) => env.PAIRS.get(env.PAIRS.idFromName(pair));
async function mailbox(env: Env, email: string) {
  return env.INDEX.get(env.INDEX.idFromName(`mail:${await sha256Hex(email)}`));
}

async function readBody(request: Request, longest: number): Promise<string> {
  const declared = Number(request.headers.get('Content-Length') ?? '0');
  if (declared > longest) fail('too_large', `The body is larger than ${longest} bytes.`);
  const bytes = new Uint8Array(await request.arrayBuffer());
  if (bytes.byteLength > longest) fail('too_large', `The body is larger than ${longest} bytes.`);
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: false }).decode(bytes);
  } catch {
    throw errors.invalid('The body is not UTF-8 text.');
  }
}

async function deviceHeaders(request: Request): Promise<Caller['device']> {
  const id = request.headers.get('X-Nibbo-Device');
  const credential = request.headers.get('X-Nibbo-Credential');
  if (id === null && credential === null) return null;
  if (!checked(uuid, id).ok) throw errors.invalid('X-Nibbo-Device must be a lower-case UUID.');
  if (!checked(secret32, credential).ok) throw errors.invalid('X-Nibbo-Credential must be 32 bytes in base64url.');
  return { id: id!, credential: await sha256Hex(credential!) };
}

async function membership(env: Env, account: string, limited = false) {
  return unwrap(await index(env, account).lookup(limited));
}

async function requirePair(env: Env, account: string, limited = false): Promise<string> {
  const m = await membership(env, account, limited);
  if (!m.pair) throw errors.pairEnded();
  return m.pair;
}

// Which pair an account is in, remembered by this isolate for a minute. Safe
// to be stale: the pair object checks membership on every call and answers
// pair_ended for a pair the account has left, which sends us to the index.
const pairCache = new Map<string, { pair: string; until: number }>();

async function onPair<T>(env: Env, account: string, work: (pair: ReturnType<typeof pairOf>, id: string) => Promise<Result<T>>): Promise<T> {
  const cached = pairCache.get(account);
  if (cached && cached.until > Date.now()) {
    const r = await work(pairOf(env, cached.pair), cached.pair);
    if (r.ok || r.failure.error !== 'pair_ended') return unwrap(r);
  }
  pairCache.delete(account);
  const pair = await requirePair(env, account);
  if (pairCache.size > 10_000) pairCache.clear();
  pairCache.set(account, { pair, until: Date.now() + 60_000 });
  return unwrap(await work(pairOf(env, pair), pair));
}

async function status(env: Env, who: Account, caller: Caller) {
  const [m, incoming] = await Promise.all([
    membership(env, who.account, true),
    who.email ? (await mailbox(env, who.email)).invitations(Date.now()) : Promise.resolve([]),
  ]);
  let st: StatusAnswer = { pair: null, role: null, canLeave: false };
  if (m.pair) {
    st = await pairOf(env, m.pair).status(caller);
    // The partner ended the pair: this account is free again.
    if (st.pair === null) await index(env, who.account).release(m.pair, true);
  } else if (m.lastPair && caller.device) {
    st = await pairOf(env, m.lastPair).status(caller);
  }
  return { ...st, emailRequests: true, incoming: incoming.map((i) => ({ id: i.id, sender: i.sender })) };
}

// One handler per row of the call table; the table's types make a missing
// handler, or an answer of another shape, a compile error.
type Handler<C extends CallName> = (env: Env, body: Body<C>, who: Account, caller: Caller) => Promise<CallAnswer<C>>;

const handlers: { [C in CallName]: Handler<C> } = {
  status: (env, _body, who, caller) => status(env, who, caller),
  async create(env, body, who, caller) {
    const { pair } = body;
    const claim = unwrap(await index(env, who.account).claim(pair, 'a'));
    const r = await pairOf(env, pair).create(caller, body);
    if (!r.ok && claim.fresh) await index(env, who.account).release(pair, false);
    return unwrap(r);
  },
  async 'connect-request'(env, body, who, caller) {
    const pair = await requirePair(env, who.account, true);
    const { recipient } = body;
    const r = unwrap(await pairOf(env, pair).connectRequest(caller, recipient));
    await (await mailbox(env, recipient)).invite({ id: r.id, pair, sender: who.email, recipient, expires: r.expires });
    if (r.replaced && r.replaced.id !== r.id) await (await mailbox(env, r.replaced.recipient)).withdraw(r.replaced.id);
    return { id: r.id, recipient: r.recipient, expires: r.expires };
  },
  async 'connect-accept'(env, body, who, caller) {
    const { id } = body;
    const box = who.email ? await mailbox(env, who.email) : null;
    const inv = box ? await box.invitation(id) : null;
    const m = await membership(env, who.account, true);
    // Without the invitation this can still be a repeat of an accept that worked.
    const pair = inv?.pair ?? (m.role === 'b' ? m.pair : null);
    if (!pair) fail('connection_unavailable', 'That request is no longer available.');
    const claim = unwrap(await index(env, who.account).claim(pair!, 'b'));
    const r = await pairOf(env, pair!).accept(caller, body);
    if (!r.ok && claim.fresh) await index(env, who.account).release(pair!, false);
    const joined = unwrap(r);
    if (box) await box.withdraw(id);
    return joined;
  },
  async 'connect-dismiss'(env, body, who, caller) {
    const { id } = body;
    const box = who.email ? await mailbox(env, who.email) : null;
    const inv = box ? await box.invitation(id) : null;
    if (inv && box) {
      await box.withdraw(id);
      await pairOf(env, inv.pair).dismiss(caller, id);
      return { dismissed: true };
    }
    const m = await membership(env, who.account, true);
    const gone = m.pair ? await pairOf(env, m.pair).dismiss(caller, id) : null;
    if (gone) await (await mailbox(env, gone.recipient)).withdraw(id);
    return { dismissed: gone !== null };
  },
  request: async (env, body, who, caller) =>
    unwrap(await pairOf(env, await requirePair(env, who.account, true)).request(caller, body)),
  approve: (env, body, who, caller) => onPair(env, who.account, (p) => p.approve(caller, body)),
  activate: (env, _body, who, caller) => onPair(env, who.account, (p) => p.activate(caller)),
  revoke: (env, body, who, caller) => onPair(env, who.account, (p) => p.revoke(caller, body)),
  async leave(env, body, who, caller) {
    const { pair } = body;
    const m = await membership(env, who.account);
    if (m.pair !== pair && m.lastPair !== pair) throw errors.pairEnded();
    const ended = unwrap(await pairOf(env, pair).leave(caller, pair));
    for (const a of ended.accounts) pairCache.delete(a);
    try {
      await Promise.all(ended.accounts.map((a) => index(env, a).release(pair, true)));
      if (ended.invitation) await (await mailbox(env, ended.invitation.recipient)).withdraw(ended.invitation.id);
    } catch (e) {
      console.error('leave: releasing accounts failed', e);
      fail('leave_retry', 'The relay could not finish closing the pair. Try again.');
    }
    return { pair: null };
  },
  history: (env, body, who, caller) => onPair(env, who.account, (p) => p.history(caller, body)),
  snapshot: (env, _body, who, caller) => onPair(env, who.account, (p) => p.snapshot(caller)),
  append: (env, body, who, caller) => onPair(env, who.account, (p) => p.append(caller, body)),
  purge: (env, _body, who, caller) => onPair(env, who.account, (p) => p.purge(caller)),
  async 'ticket-mint'(env, _body, who, caller) {
    const key = await ticketKey(env);
    const seconds = Number(env.TICKET_SECONDS);
    const expires = Date.now() + (Number.isFinite(seconds) && seconds > 0 ? seconds * 1000 : limits.ticketMs);
    let ticket = '';
    await onPair(env, who.account, async (p, id) => {
      const minted = await mintTicket(key, id, expires);
      ticket = minted.ticket;
      return p.mint(caller, id, await sha256Hex(minted.secret), expires);
    });
    return { ticket, expires };
  },
  live: (env, body, who, caller) => onPair(env, who.account, (p) => p.live(caller, body)),
  async 'recovery-set'(env, body, who, caller) {
    const { proof, cipher } = body;
    const hash = await sha256Hex(proof);
    return onPair(env, who.account, (p) => p.recoverySet(caller, hash, cipher));
  },
  async recover(env, body, who, caller) {
    const hash = await sha256Hex(body.proof);
    return onPair(env, who.account, (p) => p.recover(caller, hash));
  },
};

function call<C extends CallName>(env: Env, name: C, body: Body<C>, who: Account, caller: Caller): Promise<CallAnswer<C>> {
  return (handlers[name] as Handler<C>)(env, body, who, caller);
}

async function handleCall(request: Request, env: Env, name: string): Promise<object> {
  if (!isCall(name)) fail('not_found', 'The relay has no such call. Update the relay, then try again.');
  const c = name as CallName;
  const row = RELAY_CALLS[c];
  if (request.method !== 'POST') fail('method_not_allowed', 'Relay calls are POST requests.');
  const declared = Number(request.headers.get('Content-Length') ?? '0');
  const longest = row.bodyBytes;
  if (declared > longest) fail('too_large', `The body is larger than ${longest} bytes.`);
  const who = await verifyToken(request, env.SUPABASE_URL);
  const text = await readBody(request, longest);
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw errors.invalid('The body is not JSON.');
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw errors.invalid('The body must be a JSON object.');
  const body = parseBody(c, value);
  const device = await deviceHeaders(request);
  if (row.device === 'required' && !device) throw errors.device('This call needs the device headers.');
  if (row.mfa && !who.recentMfa) throw errors.mfa();
  return call(env, c, body, who, { account: who.account, email: who.email, device });
}

function upgradeOnly(request: Request): void {
  if (request.method !== 'GET' || request.headers.get('Upgrade')?.toLowerCase() !== 'websocket') {
    fail('upgrade_required', 'This address takes WebSocket connections only.');
  }
}

// The key that signs socket tickets: TICKET_SECRET when the deployment sets
// one, else a random key the relay makes once and keeps in one small object,
// read once per isolate.
let ticketKeyCache: { source: string; key: Promise<CryptoKey> } | null = null;

function ticketKey(env: Env): Promise<CryptoKey> {
  const secret = env.TICKET_SECRET ?? '';
  if (secret && secret.length < 32) fail('relay_misconfigured', 'TICKET_SECRET must be at least 32 characters long.');
  if (ticketKeyCache?.source !== secret) {
    const key = secret
      ? importTicketKey(new TextEncoder().encode(secret))
      : env.INDEX.get(env.INDEX.idFromName('keys:tickets'))
          .ticketKey()
          .then((raw) => importTicketKey(Uint8Array.from(atob(raw), (c) => c.charCodeAt(0))));
    // A failed read is tried again by the next request.
    key.catch(() => (ticketKeyCache = null));
    ticketKeyCache = { source: secret, key };
  }
  return ticketKeyCache.key;
}

// Refused upgrades per address, in this isolate's memory: a refusal reaches
// no object and stores nothing, and a caller who keeps trying gets 429.
const socketRefusals = new RateLimiter(limits.socketRefusalsPerMinute);

function refuseSocket(request: Request, status: number, code: string, message: string): never {
  const wait = socketRefusals.take(request.headers.get('CF-Connecting-IP') ?? 'unknown');
  if (wait > 0) fail('too_many_requests', 'Too many refused connections. Wait, then try again.', wait);
  throw new RelayError(status, code, message);
}

async function handleSocket(request: Request, env: Env): Promise<Response> {
  upgradeOnly(request);
  const offered = (request.headers.get('Sec-WebSocket-Protocol') ?? '').split(',').map((p) => p.trim());
  const candidate = offered.find((p) => p.includes('.'));
  const ticket = offered.includes('nibbo-v2') && candidate ? await checkTicket(() => ticketKey(env), candidate) : null;
  if (!ticket) return refuseSocket(request, RELAY_ERRORS.ticket_invalid, 'ticket_invalid', 'Open the socket with the subprotocols "nibbo-v2" and a live ticket.');
  const headers = new Headers(request.headers);
  headers.set('X-Ticket-Hash', await sha256Hex(ticket.secret));
  const opened = await pairOf(env, ticket.pair).fetch(new Request(request.url, { method: 'GET', headers }));
  if (opened.status === 101) return opened;
  const refusal = (await opened.json()) as { error: string; message: string };
  return refuseSocket(request, opened.status, refusal.error, refusal.message);
}

async function handleRoom(request: Request, env: Env, url: URL): Promise<Response> {
  upgradeOnly(request);
  const m = /^\/v1\/room\/([0-9a-f]{32})$/.exec(url.pathname);
  const side = url.searchParams.get('side');
  if (!m || (side !== 'a' && side !== 'b')) fail('invalid_request', 'A room is 32 hexadecimal digits with side a or b.');
  const headers = new Headers(request.headers);
  headers.delete('X-Ticket-Hash');
  return env.ROOMS.get(env.ROOMS.idFromName(m![1]!)).fetch(new Request(request.url, { method: 'GET', headers }));
}

export default {
  async fetch(request: Request, env: Env): Promise<Response> {
    const url = new URL(request.url);
    const origin = request.headers.get('Origin');
    const allowed = origin !== null && allowedOrigins(env.APP_ORIGINS).has(origin);
    const echo = allowed ? origin : null;
    try {
      if (request.method === 'OPTIONS') {
        if (!allowed) fail('origin_not_allowed', 'This origin may not use the relay.');
        const headers = corsHeaders(origin);
        headers.set('Access-Control-Allow-Methods', 'POST, OPTIONS');
        headers.set('Access-Control-Allow-Headers', allowHeaders);
        headers.set('Access-Control-Max-Age', '600');
        return new Response(null, { status: 204, headers });
      }
      if (!allowed) fail('origin_not_allowed', 'This origin may not use the relay.');
      if (url.pathname === '/v2/socket') return await handleSocket(request, env);
      if (url.pathname.startsWith('/v1/room/')) return await handleRoom(request, env, url);
      const m = /^\/v2\/([a-z-]+)$/.exec(url.pathname);
      if (!m) fail('not_found', 'The relay has no such address.');
      return answer(200, await handleCall(request, env, m![1]!), echo);
    } catch (e) {
      if (e instanceof RelayError) {
        return answer(e.status, { error: e.code, message: e.message }, echo, e.retryAfter);
      }
      console.error('relay: unexpected failure', e);
      return answer(RELAY_ERRORS.relay_error, { error: 'relay_error', message: 'The relay failed. Try again.' }, echo);
    }
  },
} satisfies ExportedHandler<Env>;
