// What a Pomu device does toward the relay, reduced to the wire: calls with
// a token and device headers, sealed texts, and the live socket.
import { randomBytes, randomUUID, webcrypto } from 'node:crypto';
import { request } from 'node:http';
import WebSocket from 'ws';
import type { AuthFixture, TokenClaims } from './auth-fixture';

export const appOrigin = 'nibbo://app';

export const b64url = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64url');

export interface Device {
  id: string;
  credential: string;
  publicKey: string;
}

export function newDevice(): Device {
  const point = new Uint8Array(65);
  point[0] = 4;
  point.set(randomBytes(64), 1);
  return { id: randomUUID(), credential: b64url(randomBytes(32)), publicKey: b64url(point) };
}

// A real AES-GCM seal of the text, so tests can look for the plaintext in storage.
const sealKey = webcrypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt']);
export async function seal(text: string): Promise<string> {
  const iv = randomBytes(12);
  const ct = new Uint8Array(await webcrypto.subtle.encrypt({ name: 'AES-GCM', iv }, await sealKey, new TextEncoder().encode(text)));
  return b64url(Buffer.concat([iv, ct]));
}

export interface Answer {
  status: number;
  body: Record<string, unknown> & { error?: string };
  headers: Headers;
}

export interface CallOptions {
  token?: string | null;
  device?: Device | null;
  origin?: string | null;
  raw?: string;
  headers?: Record<string, string>;
}

export async function call(relay: string, name: string, body: unknown, o: CallOptions = {}): Promise<Answer> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json', ...o.headers };
  if (o.origin !== null) headers['Origin'] = o.origin ?? appOrigin;
  if (o.token) headers['Authorization'] = `Bearer ${o.token}`;
  if (o.device) {
    headers['X-Nibbo-Device'] = o.device.id;
    headers['X-Nibbo-Credential'] = o.device.credential;
  }
  const res = await fetch(`${relay}/v2/${name}`, { method: 'POST', headers, body: o.raw ?? JSON.stringify(body) });
  const text = await res.text();
  let parsed: Record<string, unknown> = {};
  try {
    parsed = JSON.parse(text) as Record<string, unknown>;
  } catch {
    parsed = { text };
  }
  return { status: res.status, body: parsed, headers: res.headers };
}

// One signed-in person: an account, an address and a token source.
export class Person {
  readonly account = randomUUID();
  constructor(
    private readonly auth: AuthFixture,
    readonly email: string,
  ) {}

  token(extra: Partial<TokenClaims> = {}): Promise<string> {
    return this.auth.token({ sub: this.account, email: this.email, ...extra });
  }

  mfaToken(): Promise<string> {
    return this.token({ aal: 'aal2', amr: [{ method: 'totp', timestamp: Math.floor(Date.now() / 1000) - 5 }] });
  }
}

export class Client {
  constructor(
    readonly relay: string,
    readonly person: Person,
    readonly device: Device = newDevice(),
  ) {}

  async call(name: string, body: unknown = {}, o: CallOptions & { mfa?: boolean } = {}): Promise<Answer> {
    const token = o.token === undefined ? await (o.mfa ? this.person.mfaToken() : this.person.token()) : o.token;
    return call(this.relay, name, body, { device: this.device, ...o, token });
  }

  async ok(name: string, body: unknown = {}, o: CallOptions & { mfa?: boolean } = {}): Promise<Record<string, unknown>> {
    const a = await this.call(name, body, o);
    if (a.status !== 200) throw new Error(`${name} answered ${a.status} ${JSON.stringify(a.body)}`);
    return a.body;
  }

  async socket(): Promise<LiveSocket> {
    const { ticket } = (await this.ok('ticket-mint')) as { ticket: string };
    return LiveSocket.open(this.relay, ticket);
  }
}

/**
 * A socket with the browser's interface (onopen, onmessage…) as a page's
 * code drives it, sending the page's Origin. Like a browser, it gives up
 * waiting for the closing handshake soon (`closeTimeout`, a ws option its
 * type definitions do not list yet).
 */
export function browserSocket(url: string, protocols: string[], origin = appOrigin): WebSocket {
  const options: WebSocket.ClientOptions & { closeTimeout: number } = { origin, closeTimeout: 300 };
  return new WebSocket(url, protocols, options);
}

// A socket that queues its frames so tests can wait for the next one.
export class LiveSocket {
  readonly frames: unknown[] = [];
  closed: { code: number } | null = null;
  private waiters: (() => void)[] = [];

  private constructor(readonly ws: WebSocket) {
    ws.on('message', (data) => {
      const text = data.toString();
      let frame: unknown = text;
      try {
        frame = JSON.parse(text);
      } catch {
        // "pong" and other plain texts stay as they are.
      }
      this.frames.push(frame);
      this.wake();
    });
    ws.on('close', (code) => {
      this.closed = { code };
      this.wake();
    });
  }

  static open(relay: string, ticket: string, origin = appOrigin): Promise<LiveSocket> {
    return LiveSocket.connect(`${relay.replace(/^http/, 'ws')}/v2/socket`, ['nibbo-v2', ticket], origin);
  }

  static connect(url: string, protocols: string[], origin = appOrigin): Promise<LiveSocket> {
    // Locally workerd leaves the TCP connection open after its closing frame;
    // like a browser, give up waiting soon and report the code it sent.
    const ws = browserSocket(url, protocols, origin);
    return new Promise((resolve, reject) => {
      ws.once('open', () => resolve(new LiveSocket(ws)));
      ws.once('unexpected-response', (_req, res) => reject(new Error(`upgrade refused: ${res.statusCode}`)));
      ws.once('error', reject);
    });
  }

  private wake(): void {
    const w = this.waiters;
    this.waiters = [];
    for (const f of w) f();
  }

  // The first queued frame that matches, removed from the queue.
  async next<T = Record<string, unknown>>(match: (f: T) => boolean = () => true, timeoutMs = 3000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const i = this.frames.findIndex((f) => match(f as T));
      if (i >= 0) return this.frames.splice(i, 1)[0] as T;
      if (this.closed) throw new Error(`socket closed (${this.closed.code}) while waiting`);
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no matching frame; got ${JSON.stringify(this.frames)}`);
      await new Promise<void>((resolve) => {
        const t = setTimeout(resolve, left);
        this.waiters.push(() => {
          clearTimeout(t);
          resolve();
        });
      });
    }
  }

  async closedWith(timeoutMs = 3000): Promise<number> {
    const deadline = Date.now() + timeoutMs;
    while (!this.closed && Date.now() < deadline) {
      await new Promise<void>((resolve) => {
        const t = setTimeout(resolve, deadline - Date.now());
        this.waiters.push(() => {
          clearTimeout(t);
          resolve();
        });
      });
    }
    if (!this.closed) throw new Error('socket still open');
    return this.closed.code;
  }

  send(text: string): void {
    this.ws.send(text);
  }

  close(): void {
    this.ws.close(1000);
  }
}

export const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

// A WebSocket upgrade the relay refuses: its status and headers.
export function refusedUpgrade(relay: string, protocols: string[], origin = appOrigin): Promise<{ status: number; headers: Record<string, string | string[] | undefined> }> {
  const url = new URL(`${relay}/v2/socket`);
  return new Promise((resolve, reject) => {
    const req = request(url, {
      headers: {
        Connection: 'Upgrade',
        Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': randomBytes(16).toString('base64'),
        ...(protocols.length ? { 'Sec-WebSocket-Protocol': protocols.join(', ') } : {}),
        Origin: origin,
      },
    });
    req.on('upgrade', (_res, socket) => {
      socket.destroy();
      reject(new Error('the upgrade was accepted'));
    });
    req.on('response', (res) => {
      res.resume();
      resolve({ status: res.statusCode ?? 0, headers: res.headers });
    });
    req.on('error', reject);
    req.end();
  });
}
