// One object per pair: its two accounts, their devices, the archive, the
// snapshots, socket tickets, the open connection request and the recovery
// seal, in the object's SQLite storage. Every method checks first and writes
// last, with no await in between, so a refused call changes nothing and two
// calls never interleave their writes.
import { DurableObject } from 'cloudflare:workers';
import { capture, errors, fail, type Result } from './errors';
import { sameSecret } from './crypto';
import { limits, RateLimiter, ratePerMinute } from './limits';
import type { Body } from './calls';
import type { Settings } from './env';

import { RELAY_ERRORS, type DeviceState, type RelayErrorCode } from '../../protocol/relayCalls';

export type { DeviceState };

export interface Caller {
  account: string;
  email: string;
  // The device headers, the credential already hashed by the Worker.
  device: { id: string; credential: string } | null;
}

interface Meta {
  id: string;
  generation: string;
  created: number;
  ended: number;
  request_id: string | null;
  request_recipient: string | null;
  request_expires: number;
  recovery_hash: string | null;
  recovery_cipher: string | null;
  recovery_failures: number;
  recovery_window: number;
  events: number;
  bytes: number;
}

interface DeviceRow {
  id: string;
  account: string;
  credential: string;
  state: DeviceState;
  initial: number;
  public_key: string;
  created: number;
  wrap_key: string | null;
  wrap_cipher: string | null;
}

interface AccountRow {
  account: string;
  role: 'a' | 'b';
  email: string;
}

export interface StatusAnswer {
  pair: string | null;
  role: 'a' | 'b' | null;
  canLeave: boolean;
  deviceState?: DeviceState;
  initial?: boolean;
  peers?: { account: string; email: string }[];
  devices?: { id: string; account: string; state: DeviceState; initial: boolean; publicKey: string; created: number }[];
  wrapped?: { publicKey: string; cipher: string };
  recovery?: boolean;
  outgoing?: { id: string; recipient: string };
}

export interface Joined {
  pair: string;
  role: 'a' | 'b';
  deviceState: DeviceState;
}

export interface Ended {
  accounts: string[];
  invitation: { id: string; recipient: string } | null;
}

interface SocketTag {
  device: string;
  account: string;
}

const schema = `
CREATE TABLE IF NOT EXISTS meta (
  id TEXT PRIMARY KEY, generation TEXT NOT NULL, created INTEGER NOT NULL, ended INTEGER NOT NULL DEFAULT 0,
  request_id TEXT, request_recipient TEXT, request_expires INTEGER NOT NULL DEFAULT 0,
  recovery_hash TEXT, recovery_cipher TEXT,
  recovery_failures INTEGER NOT NULL DEFAULT 0, recovery_window INTEGER NOT NULL DEFAULT 0,
  events INTEGER NOT NULL DEFAULT 0, bytes INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS accounts (account TEXT PRIMARY KEY, role TEXT NOT NULL, email TEXT NOT NULL, joined INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS devices (
  id TEXT PRIMARY KEY, account TEXT NOT NULL, credential TEXT NOT NULL, state TEXT NOT NULL,
  initial INTEGER NOT NULL, public_key TEXT NOT NULL, created INTEGER NOT NULL, wrap_key TEXT, wrap_cipher TEXT);
CREATE TABLE IF NOT EXISTS events (seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, actor TEXT NOT NULL, cipher TEXT NOT NULL, stored INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS snapshots (account TEXT PRIMARY KEY, id TEXT NOT NULL, rev INTEGER NOT NULL, cipher TEXT NOT NULL, stored INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tickets (hash TEXT PRIMARY KEY, device TEXT NOT NULL, expires INTEGER NOT NULL);
`;

const newUuid = () => crypto.randomUUID();

export class PairObject extends DurableObject<Settings> {
  private readonly sql: SqlStorage;
  private readonly limiter: RateLimiter;
  // Frames other than "ping" per socket in the current minute; forgotten on eviction.
  private readonly junk = new WeakMap<WebSocket, { count: number; start: number }>();

  constructor(ctx: DurableObjectState, env: Settings) {
    super(ctx, env);
    this.sql = ctx.storage.sql;
    this.limiter = new RateLimiter(ratePerMinute(env.RATE_LIMIT_PER_MINUTE));
    this.sql.exec(schema);
    // Keep-alive pings are answered by the runtime without waking the object.
    ctx.setWebSocketAutoResponse(new WebSocketRequestResponsePair('ping', 'pong'));
  }

  // ---- storage helpers ----

  private one<T>(query: string, ...args: SqlStorageValue[]): T | null {
    const rows = this.sql.exec(query, ...args).toArray();
    return (rows[0] as T | undefined) ?? null;
  }

  private all<T>(query: string, ...args: SqlStorageValue[]): T[] {
    return this.sql.exec(query, ...args).toArray() as T[];
  }

  private meta(): Meta | null {
    return this.one<Meta>('SELECT * FROM meta LIMIT 1');
  }

  private current(): Meta {
    const m = this.meta();
    if (!m || m.ended) throw errors.pairEnded();
    return m;
  }

  private accounts(): AccountRow[] {
    return this.all<AccountRow>('SELECT account, role, email FROM accounts ORDER BY joined');
  }

  private member(caller: Caller): AccountRow {
    const me = this.accounts().find((a) => a.account === caller.account);
    if (!me) throw errors.pairEnded();
    return me;
  }

  // The caller's device when its id, account and credential all match.
  private deviceOf(caller: Caller): DeviceRow | null {
    if (!caller.device) return null;
    const row = this.one<DeviceRow>('SELECT * FROM devices WHERE id = ?', caller.device.id);
    if (!row || row.account !== caller.account) return null;
    return sameSecret(row.credential, caller.device.credential) ? row : null;
  }

  private device(caller: Caller, states: DeviceState[], message?: string): DeviceRow {
    const row = this.deviceOf(caller);
    if (!row || !states.includes(row.state)) throw errors.device(message);
    return row;
  }

  private limit(caller: Caller): void {
    const wait = this.limiter.take(caller.device?.id ?? caller.account);
    if (wait > 0) fail('too_many_requests', 'Too many requests. Wait, then try again.', wait);
  }

  private expired(d: DeviceRow, now: number): boolean {
    return d.state === 'pending' && now - d.created > limits.pendingMs;
  }

  // ---- sockets ----

  private sockets(tag?: string): WebSocket[] {
    return this.ctx.getWebSockets(tag).filter((ws) => ws.readyState === WebSocket.OPEN);
  }

  private send(sockets: WebSocket[], frame: object): number {
    const text = JSON.stringify(frame);
    let sent = 0;
    for (const ws of sockets) {
      try {
        ws.send(text);
        sent++;
      } catch {
        // A socket closing under us; its close handler tidies up.
      }
    }
    return sent;
  }

  private partnerOf(account: string): string | null {
    return this.accounts().find((a) => a.account !== account)?.account ?? null;
  }

  private nudge(exceptDevice: string | null): void {
    const others = this.sockets().filter((ws) => (ws.deserializeAttachment() as SocketTag).device !== exceptDevice);
    this.send(others, { update: true });
  }

  private closeSockets(tag: string | undefined, code: number, reason: string): void {
    for (const ws of this.ctx.getWebSockets(tag)) {
      try {
        ws.close(code, reason);
      } catch {
        // Already closed.
      }
    }
  }

  override async fetch(request: Request): Promise<Response> {
    const ticketHash = request.headers.get('X-Ticket-Hash') ?? '';
    const now = Date.now();
    const ticket = this.one<{ device: string; expires: number }>('SELECT device, expires FROM tickets WHERE hash = ?', ticketHash);
    this.sql.exec('DELETE FROM tickets WHERE hash = ? OR expires <= ?', ticketHash, now);
    const refuse = (error: RelayErrorCode, message: string) => Response.json({ error, message }, { status: RELAY_ERRORS[error] });
    if (!ticket || ticket.expires <= now) return refuse('ticket_invalid', 'The socket ticket is unknown, used or expired.');
    const m = this.meta();
    const d = this.one<DeviceRow>('SELECT * FROM devices WHERE id = ?', ticket.device);
    if (!m || m.ended || !d || d.state !== 'trusted') return refuse('device_required', 'This device may not open a socket.');

    const pair = new WebSocketPair();
    const [client, server] = [pair[0], pair[1]];
    const tag: SocketTag = { device: d.id, account: d.account };
    // An older socket of the same device is a connection its owner gave up.
    this.closeSockets(`dev:${d.id}`, 4000, 'replaced');
    const full = this.sockets().length >= limits.socketsPerPair;
    this.ctx.acceptWebSocket(server, [`dev:${d.id}`, `acct:${d.account}`]);
    server.serializeAttachment(tag);
    if (full) {
      server.close(4000, 'busy');
    } else {
      const partner = this.partnerOf(d.account);
      const partnerOn = partner !== null && this.sockets(`acct:${partner}`).length > 0;
      server.send(JSON.stringify({ peer: partnerOn }));
      if (partner && this.sockets(`acct:${d.account}`).length === 1) {
        this.send(this.sockets(`acct:${partner}`), { peer: true });
      }
    }
    return new Response(null, { status: 101, webSocket: client, headers: { 'Sec-WebSocket-Protocol': 'nibbo-v2' } });
  }

  override async webSocketMessage(ws: WebSocket, message: string | ArrayBuffer): Promise<void> {
    // Devices send only "ping", which never reaches here; a socket that keeps
    // sending anything else is closed rather than answered.
    const now = Date.now();
    const r = this.junk.get(ws);
    if (!r || now - r.start >= 60_000) this.junk.set(ws, { count: 1, start: now });
    else if (++r.count > limits.socketJunkPerMinute) {
      ws.close(1008, 'too many frames');
      return;
    }
    let error = 'invalid_frame';
    if (typeof message === 'string' && message.length <= limits.socketFrame) {
      try {
        JSON.parse(message);
        error = 'unknown_frame';
      } catch {
        // Not JSON.
      }
    }
    try {
      ws.send(JSON.stringify({ error }));
    } catch {
      // Closing.
    }
  }

  override async webSocketClose(ws: WebSocket, code: number, reason: string): Promise<void> {
    try {
      ws.close(code === 1005 || code === 1006 ? 1000 : code, reason);
    } catch {
      // Already closed.
    }
    this.presenceLost(ws);
  }

  override async webSocketError(ws: WebSocket): Promise<void> {
    this.presenceLost(ws);
  }

  private presenceLost(ws: WebSocket): void {
    const tag = ws.deserializeAttachment() as SocketTag | null;
    if (!tag) return;
    const still = this.sockets(`acct:${tag.account}`).filter((s) => s !== ws);
    const partner = this.partnerOf(tag.account);
    if (still.length === 0 && partner) this.send(this.sockets(`acct:${partner}`), { peer: false });
  }

  // ---- pairing and devices ----

  async status(caller: Caller): Promise<StatusAnswer> {
    const m = this.meta();
    const dev = this.deviceOf(caller);
    const me = this.accounts().find((a) => a.account === caller.account);
    if (!m || m.ended || !me) {
      return { pair: null, role: null, canLeave: dev?.state === 'trusted' };
    }
    const now = Date.now();
    const devices = this.all<DeviceRow>("SELECT * FROM devices WHERE state != 'revoked' ORDER BY created, id")
      .filter((d) => !this.expired(d, now))
      .map((d) => ({
        id: d.id,
        account: d.account,
        state: d.state,
        initial: d.initial === 1,
        publicKey: d.public_key,
        created: d.created,
      }));
    const answer: StatusAnswer = {
      pair: m.id,
      role: me.role,
      canLeave: dev?.state === 'trusted',
      peers: this.accounts().map((a) => ({ account: a.account, email: a.email })),
      devices,
      recovery: m.recovery_hash !== null,
    };
    if (dev && !this.expired(dev, now)) {
      answer.deviceState = dev.state;
      answer.initial = dev.initial === 1;
      if ((dev.state === 'approved' || dev.state === 'trusted') && dev.wrap_key && dev.wrap_cipher) {
        answer.wrapped = { publicKey: dev.wrap_key, cipher: dev.wrap_cipher };
      }
    }
    if (me.role === 'a' && m.request_id && m.request_recipient && m.request_expires > now) {
      answer.outgoing = { id: m.request_id, recipient: m.request_recipient };
    }
    return answer;
  }

  async create(caller: Caller, body: Body<'create'>): Promise<Result<Joined>> {
    return capture(() => {
      const device = caller.device!;
      const m = this.meta();
      if (m) {
        const me = this.accounts().find((a) => a.account === caller.account);
        const dev = this.deviceOf(caller);
        if (!m.ended && me?.role === 'a' && dev && dev.public_key === body.publicKey) {
          return { pair: m.id, role: 'a' as const, deviceState: dev.state };
        }
        fail('pair_exists', 'That pair id is taken.');
      }
      const now = Date.now();
      this.ctx.storage.transactionSync(() => {
        this.sql.exec('INSERT INTO meta (id, generation, created) VALUES (?, ?, ?)', body.pair, newUuid(), now);
        this.sql.exec('INSERT INTO accounts VALUES (?, ?, ?, ?)', caller.account, 'a', caller.email, now);
        this.sql.exec(
          "INSERT INTO devices (id, account, credential, state, initial, public_key, created) VALUES (?, ?, ?, 'trusted', 0, ?, ?)",
          device.id, caller.account, device.credential, body.publicKey, now,
        );
      });
      return { pair: body.pair, role: 'a' as const, deviceState: 'trusted' as const };
    });
  }

  async connectRequest(
    caller: Caller,
    recipient: string,
  ): Promise<Result<{ id: string; recipient: string; expires: number; replaced: { id: string; recipient: string } | null }>> {
    return capture(() => {
      const m = this.current();
      this.device(caller, ['trusted']);
      this.limit(caller);
      const me = this.member(caller);
      if (me.role !== 'a' || this.accounts().length > 1) {
        fail('pair_already_connected', 'This account is already connected to its partner.');
      }
      if (recipient === caller.email) fail('invalid_recipient', 'Send the request to your partner’s sign-in address.');
      const id = newUuid();
      const expires = Date.now() + limits.requestMs;
      this.sql.exec('UPDATE meta SET request_id = ?, request_recipient = ?, request_expires = ?', id, recipient, expires);
      const replaced = m.request_id && m.request_recipient ? { id: m.request_id, recipient: m.request_recipient } : null;
      return { id, recipient, expires, replaced };
    });
  }

  async accept(caller: Caller, body: Body<'connect-accept'>): Promise<Result<Joined>> {
    return capture(() => {
      const device = caller.device!;
      const m = this.current();
      const now = Date.now();
      const me = this.accounts().find((a) => a.account === caller.account);
      if (me) {
        const dev = this.deviceOf(caller);
        if (me.role === 'b' && dev && dev.public_key === body.publicKey) {
          return { pair: m.id, role: 'b' as const, deviceState: dev.state };
        }
        fail('connection_unavailable', 'That request is no longer available.');
      }
      // A request made for another address is, to this account, no request at all.
      if (m.request_id !== body.id || m.request_recipient !== caller.email) {
        fail('connection_unavailable', 'That request is no longer available.');
      }
      if (m.request_expires <= now) fail('invitation_unavailable', 'The invitation has expired.');
      if (this.accounts().length >= 2) fail('pair_already_connected', 'This pair is already connected.');
      if (this.one('SELECT id FROM devices WHERE id = ?', device.id)) throw errors.device('That device id is taken.');
      this.ctx.storage.transactionSync(() => {
        this.sql.exec('INSERT INTO accounts VALUES (?, ?, ?, ?)', caller.account, 'b', caller.email, now);
        this.sql.exec(
          "INSERT INTO devices (id, account, credential, state, initial, public_key, created) VALUES (?, ?, ?, 'pending', 1, ?, ?)",
          device.id, caller.account, device.credential, body.publicKey, now,
        );
        this.sql.exec('UPDATE meta SET request_id = NULL, request_recipient = NULL, request_expires = 0');
      });
      // The first account's devices approve the newcomer at their next check.
      this.nudge(null);
      return { pair: m.id, role: 'b' as const, deviceState: 'pending' as const };
    });
  }

  // Withdraws (sender) or declines (recipient) the open request with that id.
  async dismiss(caller: Caller, id: string): Promise<{ id: string; recipient: string } | null> {
    const m = this.meta();
    if (!m || m.request_id !== id || !m.request_recipient) return null;
    const isSender = this.accounts().some((a) => a.account === caller.account && a.role === 'a');
    if (!isSender && m.request_recipient !== caller.email) return null;
    this.sql.exec('UPDATE meta SET request_id = NULL, request_recipient = NULL, request_expires = 0');
    return { id, recipient: m.request_recipient };
  }

  async request(caller: Caller, body: Body<'request'>): Promise<Result<Joined>> {
    return capture(() => {
      const device = caller.device!;
      const m = this.current();
      const me = this.member(caller);
      this.limit(caller);
      const now = Date.now();
      const existing = this.one<DeviceRow>('SELECT * FROM devices WHERE id = ?', device.id);
      if (existing) {
        const dev = this.deviceOf(caller);
        if (!dev || dev.state === 'revoked' || dev.public_key !== body.publicKey || this.expired(dev, now)) {
          throw errors.device('That device id is taken.');
        }
        return { pair: m.id, role: me.role, deviceState: dev.state };
      }
      const waiting = this.all<DeviceRow>("SELECT * FROM devices WHERE account = ? AND state = 'pending'", caller.account)
        .filter((d) => !this.expired(d, now));
      if (waiting.length >= limits.pendingDevices) {
        fail('too_many_devices', 'Too many computers are waiting for approval.');
      }
      this.sql.exec(
        "INSERT INTO devices (id, account, credential, state, initial, public_key, created) VALUES (?, ?, ?, 'pending', 0, ?, ?)",
        device.id, caller.account, device.credential, body.publicKey, now,
      );
      return { pair: m.id, role: me.role, deviceState: 'pending' as const };
    });
  }

  async approve(caller: Caller, body: Body<'approve'>): Promise<Result<{ target: string; deviceState: DeviceState }>> {
    return capture(() => {
      this.current();
      this.device(caller, ['trusted']);
      this.limit(caller);
      const t = this.one<DeviceRow>('SELECT * FROM devices WHERE id = ?', body.target);
      const expired = () => fail('approval_expired', 'The approval request has expired.');
      if (!t) return expired();
      if (t.state === 'approved' && t.wrap_key === body.publicKey && t.wrap_cipher === body.cipher) {
        return { target: t.id, deviceState: t.state };
      }
      if (t.state !== 'pending' || this.expired(t, Date.now())) return expired();
      this.sql.exec(
        "UPDATE devices SET state = 'approved', wrap_key = ?, wrap_cipher = ? WHERE id = ?",
        body.publicKey, body.cipher, t.id,
      );
      return { target: t.id, deviceState: 'approved' as const };
    });
  }

  async activate(caller: Caller): Promise<Result<{ deviceState: DeviceState }>> {
    return capture(() => {
      this.current();
      const dev = this.device(caller, ['approved', 'recovering', 'trusted'], 'Ask a trusted Pomu to approve this device.');
      this.limit(caller);
      if (dev.state !== 'trusted') this.sql.exec("UPDATE devices SET state = 'trusted' WHERE id = ?", dev.id);
      return { deviceState: 'trusted' as const };
    });
  }

  async revoke(caller: Caller, body: Body<'revoke'>): Promise<Result<{ target: string; deviceState: DeviceState }>> {
    return capture(() => {
      this.current();
      this.device(caller, ['trusted']);
      this.limit(caller);
      const t = this.one<DeviceRow>('SELECT * FROM devices WHERE id = ?', body.target);
      if (!t || t.account !== caller.account) fail('device_unknown', 'This account has no such device.');
      if (t!.state !== 'revoked') {
        this.ctx.storage.transactionSync(() => {
          this.sql.exec("UPDATE devices SET state = 'revoked', wrap_key = NULL, wrap_cipher = NULL WHERE id = ?", t!.id);
          this.sql.exec('DELETE FROM tickets WHERE device = ?', t!.id);
        });
        this.closeSockets(`dev:${t!.id}`, 4003, 'revoked');
      }
      return { target: t!.id, deviceState: 'revoked' as const };
    });
  }

  async leave(caller: Caller, pair: string): Promise<Result<Ended>> {
    return capture(() => {
      const m = this.meta();
      if (!m || m.id !== pair) throw errors.pairEnded();
      const dev = this.deviceOf(caller);
      if (dev?.state !== 'trusted') fail('leave_unavailable', 'Use a trusted computer to end this pairing.');
      const accounts = this.accounts().map((a) => a.account);
      const invitation = m.request_id && m.request_recipient ? { id: m.request_id, recipient: m.request_recipient } : null;
      if (!m.ended) {
        this.ctx.storage.transactionSync(() => {
          this.sql.exec(
            `UPDATE meta SET ended = ?, request_id = NULL, request_recipient = NULL, request_expires = 0,
               recovery_hash = NULL, recovery_cipher = NULL, events = 0, bytes = 0`,
            Date.now(),
          );
          this.sql.exec('DELETE FROM events');
          this.sql.exec('DELETE FROM snapshots');
          this.sql.exec('DELETE FROM tickets');
          this.sql.exec('UPDATE devices SET wrap_key = NULL, wrap_cipher = NULL');
        });
        this.closeSockets(undefined, 4003, 'pair ended');
      }
      return { accounts, invitation };
    });
  }

  // ---- archive ----

  async history(caller: Caller, body: Body<'history'>) {
    return capture(() => {
      const m = this.current();
      this.device(caller, ['trusted']);
      this.limit(caller);
      const after = body.generation === m.generation ? body.after : 0;
      const rows = this.all<{ seq: number; id: string; actor: string; cipher: string; stored: number }>(
        'SELECT seq, id, actor, cipher, stored FROM events WHERE seq > ? ORDER BY seq LIMIT ?',
        after, limits.historyPage + 1,
      );
      const more = rows.length > limits.historyPage;
      const events = rows.slice(0, limits.historyPage);
      return {
        generation: m.generation,
        events,
        after: events.length ? events[events.length - 1]!.seq : after,
        more,
      };
    });
  }

  async snapshot(caller: Caller) {
    return capture(() => {
      const m = this.current();
      this.device(caller, ['trusted']);
      this.limit(caller);
      const s = this.one<{ id: string; rev: number; cipher: string; stored: number }>(
        'SELECT id, rev, cipher, stored FROM snapshots WHERE account = ?', caller.account,
      );
      return { generation: m.generation, snapshot: s };
    });
  }

  async append(caller: Caller, body: Body<'append'>) {
    return capture(() => {
      const m = this.current();
      const dev = this.device(caller, ['trusted']);
      this.limit(caller);
      if (body.generation !== m.generation) fail('archive_changed', 'The archive changed. Pull its history first.');

      const fresh: { id: string; cipher: string }[] = [];
      const seen = new Set<string>();
      for (const e of body.events) {
        if (seen.has(e.id)) continue;
        seen.add(e.id);
        const stored = this.one<{ actor: string }>('SELECT actor FROM events WHERE id = ?', e.id);
        if (stored && stored.actor !== caller.account) fail('event_exists', `Event ${e.id} belongs to the other account.`);
        if (!stored) fresh.push(e);
      }
      const bytes = fresh.reduce((n, e) => n + e.cipher.length, 0);
      if (m.events + fresh.length > limits.archiveEvents || m.bytes + bytes > limits.archiveBytes) {
        fail('archive_full', 'The cloud archive is full.');
      }

      const now = Date.now();
      let accepted: { id: string; rev: number; stored: number } | null = null;
      let conflict = false;
      let write: (() => void) | null = null;
      if (body.snapshot) {
        const snap = body.snapshot;
        const cur = this.one<{ id: string; rev: number; stored: number }>(
          'SELECT id, rev, stored FROM snapshots WHERE account = ?', caller.account,
        );
        if (cur && cur.id === snap.id) {
          accepted = cur;
        } else if (snap.rev === (cur?.rev ?? 0)) {
          accepted = { id: snap.id, rev: snap.rev + 1, stored: now };
          write = () =>
            this.sql.exec(
              'INSERT OR REPLACE INTO snapshots (account, id, rev, cipher, stored) VALUES (?, ?, ?, ?, ?)',
              caller.account, snap.id, snap.rev + 1, snap.cipher, now,
            );
        } else {
          conflict = true;
        }
      }

      this.ctx.storage.transactionSync(() => {
        let seq = this.one<{ n: number }>('SELECT COALESCE(MAX(seq), 0) AS n FROM events')!.n;
        for (const e of fresh) {
          seq++;
          this.sql.exec('INSERT INTO events (seq, id, actor, cipher, stored) VALUES (?, ?, ?, ?, ?)', seq, e.id, caller.account, e.cipher, now);
        }
        if (fresh.length) this.sql.exec('UPDATE meta SET events = events + ?, bytes = bytes + ?', fresh.length, bytes);
        write?.();
      });
      if (fresh.length) this.nudge(dev.id);
      const answer: {
        generation: string;
        ids: string[];
        at: number;
        conflict: boolean;
        snapshot?: { id: string; rev: number; stored: number };
      } = { generation: m.generation, ids: [...seen], at: now, conflict };
      if (accepted) answer.snapshot = accepted;
      return answer;
    });
  }

  async purge(caller: Caller) {
    return capture(() => {
      this.current();
      const dev = this.device(caller, ['trusted']);
      this.limit(caller);
      const generation = newUuid();
      this.ctx.storage.transactionSync(() => {
        this.sql.exec('UPDATE meta SET generation = ?, events = 0, bytes = 0', generation);
        this.sql.exec('DELETE FROM events');
        this.sql.exec('DELETE FROM snapshots');
      });
      this.nudge(dev.id);
      return { generation };
    });
  }

  // ---- live link ----

  // The ticket is made by the Worker, which hands over its hash and expiry only.
  async mint(caller: Caller, pairId: string, ticketHash: string, expires: number) {
    return capture(() => {
      const m = this.current();
      if (m.id !== pairId) throw errors.pairEnded();
      const dev = this.device(caller, ['trusted']);
      this.limit(caller);
      this.sql.exec('DELETE FROM tickets WHERE expires <= ?', Date.now());
      this.sql.exec('INSERT INTO tickets (hash, device, expires) VALUES (?, ?, ?)', ticketHash, dev.id, expires);
      return { expires };
    });
  }

  async live(caller: Caller, body: Body<'live'>) {
    return capture(() => {
      this.current();
      this.device(caller, ['trusted']);
      this.limit(caller);
      const partner = this.partnerOf(caller.account);
      const sent = partner
        ? this.send(this.sockets(`acct:${partner}`), { live: { id: body.id, actor: caller.account, cipher: body.cipher } })
        : 0;
      return { peer: sent > 0 };
    });
  }

  // ---- recovery ----

  async recoverySet(caller: Caller, proofHash: string, cipher: string) {
    return capture(() => {
      this.current();
      this.device(caller, ['trusted']);
      this.limit(caller);
      this.sql.exec('UPDATE meta SET recovery_hash = ?, recovery_cipher = ?', proofHash, cipher);
      return { recovery: true as const };
    });
  }

  async recover(caller: Caller, proofHash: string) {
    return capture(() => {
      const m = this.current();
      const dev = this.device(caller, ['pending', 'recovering'], 'Register this device before recovering.');
      this.limit(caller);
      if (!m.recovery_hash || !m.recovery_cipher) fail('invalid_recovery', 'This pair has no recovery code.');
      const now = Date.now();
      const windowOpen = now - m.recovery_window < 3600_000;
      const failures = windowOpen ? m.recovery_failures : 0;
      if (failures >= limits.recoveryFailuresPerHour) {
        fail('too_many_requests', 'Too many recovery attempts. Wait, then try again.',
          Math.ceil((m.recovery_window + 3600_000 - now) / 1000));
      }
      if (!sameSecret(m.recovery_hash!, proofHash)) {
        this.sql.exec('UPDATE meta SET recovery_failures = ?, recovery_window = ?', failures + 1, windowOpen ? m.recovery_window : now);
        fail('invalid_recovery', 'That recovery code could not unlock this pair.');
      }
      if (dev.state === 'pending') this.sql.exec("UPDATE devices SET state = 'recovering' WHERE id = ?", dev.id);
      return { cipher: m.recovery_cipher!, deviceState: 'recovering' as const };
    });
  }
}
