// A pass-through in front of the relay that the programs talk to instead of
// the relay itself, so a test can break the path between them: refuse the
// port (nothing listens), answer late, hold one call's answer while the test
// does something (restarts the relay, kills a page) and then pass or drop
// it. HTTP calls and WebSocket upgrades both go through; a late relay is
// late on its socket frames too, which keep their order.
import { createServer, request, type IncomingMessage, type Server } from 'node:http';
import { connect, type AddressInfo, type Socket } from 'node:net';

/** One call caught by `hold`: its answer (or the call itself) waits until told. */
export interface Held {
  /** "METHOD /path" of the call. */
  readonly call: string;
  /** Lets it go on as if nothing happened. */
  pass(): void;
  /** Breaks the connection instead: the program sees the call fail. */
  drop(): void;
}

export type HoldAt = 'request' | 'answer';

export interface FaultProxy {
  /** The address the programs are given for the relay. */
  readonly url: string;
  /** Every call that reached the proxy ("POST /v2/append", "GET /v2/socket"), in order. */
  readonly calls: readonly string[];
  /** How late every answer and every frame from the relay is (ms); 0 passes at once. */
  delayMs: number;
  /** Stops listening and breaks every open connection: the port refuses until `accept`. */
  refuse(): Promise<void>;
  /** Listens on the same port again. */
  accept(): Promise<void>;
  /** Breaks every open connection (sockets and calls) without refusing new ones. */
  drop(): void;
  /**
   * Catches the next call whose "METHOD /path" matches: held before it reaches
   * the relay (`request`) or after the relay answered it, before the program
   * hears the answer (`answer`); with `device`, only a call made for that
   * device (its X-Nibbo-Device header). Resolves once such a call arrives.
   */
  hold(match: RegExp, at?: HoldAt, device?: string): Promise<Held>;
  /** Back to a plain pass-through: no delay, no call waiting to be caught. */
  reset(): void;
  close(): Promise<void>;
}

interface Catch {
  match: RegExp;
  at: HoldAt;
  device: string | undefined;
  found(held: Held, wait: Promise<boolean>): void;
}

/** A proxy on a free loopback port passing to `target` (an origin such as http://127.0.0.1:8787). */
export async function startFaultProxy(target: () => string): Promise<FaultProxy> {
  const open = new Set<Socket>();
  const catches: Catch[] = [];
  const calls: string[] = [];
  let delayMs = 0;
  let port = 0;

  const upstream = () => new URL(target());
  const later = (fn: () => void) => (delayMs > 0 ? setTimeout(fn, delayMs) : fn());
  const track = (s: Socket) => {
    open.add(s);
    s.once('close', () => open.delete(s));
    return s;
  };

  /** Waits for the test when `call` is caught at `at`; true to go on, false to drop. */
  const checkpoint = (req: IncomingMessage, at: HoldAt, client: Socket): Promise<boolean> => {
    const call = `${req.method} ${req.url}`;
    const device = req.headers['x-nibbo-device'];
    const i = catches.findIndex((c) => c.at === at && c.match.test(call) && (c.device === undefined || c.device === device));
    if (i < 0) return Promise.resolve(true);
    const [c] = catches.splice(i, 1);
    let decide: (go: boolean) => void = () => undefined;
    const wait = new Promise<boolean>((r) => (decide = r));
    c!.found(
      {
        call,
        pass: () => decide(true),
        drop: () => {
          decide(false);
          client.destroy();
        },
      },
      wait,
    );
    return wait;
  };

  const onRequest = async (req: IncomingMessage, res: import('node:http').ServerResponse) => {
    const call = `${req.method} ${req.url}`;
    calls.push(call);
    const body: Buffer[] = [];
    for await (const chunk of req) body.push(chunk as Buffer);
    if (!(await checkpoint(req, 'request', req.socket))) return;
    const to = upstream();
    const out = request(
      { host: to.hostname, port: to.port, method: req.method, path: req.url, headers: { ...req.headers, host: to.host, connection: 'close' } },
      (answer) => {
        const parts: Buffer[] = [];
        answer.on('data', (c: Buffer) => parts.push(c));
        answer.on('end', async () => {
          if (!(await checkpoint(req, 'answer', req.socket))) return;
          later(() => {
            if (res.destroyed) return;
            const headers = { ...answer.headers };
            delete headers['transfer-encoding'];
            headers['content-length'] = String(Buffer.concat(parts).length);
            res.writeHead(answer.statusCode ?? 502, headers);
            res.end(Buffer.concat(parts));
          });
        });
        answer.on('error', () => req.socket.destroy());
      },
    );
    out.on('error', () => req.socket.destroy());
    out.end(Buffer.concat(body));
  };

  const onUpgrade = async (req: IncomingMessage, client: Socket, head: Buffer) => {
    const call = `${req.method} ${req.url}`;
    calls.push(call);
    track(client);
    if (!(await checkpoint(req, 'request', client))) return;
    const to = upstream();
    const relay = track(connect(Number(to.port), to.hostname));
    const lines = [`${req.method} ${req.url} HTTP/1.1`];
    for (let i = 0; i < req.rawHeaders.length; i += 2) {
      const name = req.rawHeaders[i]!;
      lines.push(`${name}: ${name.toLowerCase() === 'host' ? to.host : req.rawHeaders[i + 1]}`);
    }
    relay.write(`${lines.join('\r\n')}\r\n\r\n`);
    if (head.length) relay.write(head);
    client.on('data', (c: Buffer) => relay.write(c));
    // Frames from the relay keep their order when each is late.
    let last = 0;
    relay.on('data', (c: Buffer) => {
      const at = Math.max(Date.now() + delayMs, last);
      last = at;
      setTimeout(() => client.writable && client.write(c), at - Date.now());
    });
    // A side that ends is ended on the other after what it said last (its close frame) is through.
    const broken = () => {
      client.destroy();
      relay.destroy();
    };
    client.on('end', () => relay.end());
    relay.on('end', () => setTimeout(() => client.end(), Math.max(0, last - Date.now())));
    client.on('close', () => relay.end());
    relay.on('close', () => setTimeout(() => client.end(), Math.max(0, last - Date.now())));
    client.on('error', broken);
    relay.on('error', broken);
  };

  let server: Server;
  const listen = async () => {
    server = createServer((req, res) => void onRequest(req, res));
    server.on('connection', track);
    server.on('upgrade', (req, socket, head) => void onUpgrade(req, socket as Socket, head));
    await new Promise<void>((ok, fail) => {
      server.once('error', fail);
      server.listen(port, '127.0.0.1', () => ok());
    });
    port = (server.address() as AddressInfo).port;
  };
  const dropAll = () => {
    for (const s of open) s.destroy();
  };
  await listen();

  return {
    url: `http://127.0.0.1:${port}`,
    calls,
    get delayMs() {
      return delayMs;
    },
    set delayMs(ms: number) {
      delayMs = ms;
    },
    async refuse() {
      const closed = new Promise<void>((r) => server.close(() => r()));
      dropAll();
      await closed;
    },
    accept: listen,
    drop: dropAll,
    hold(match, at = 'answer', device) {
      return new Promise<Held>((resolve) => catches.push({ match, at, device, found: (held) => resolve(held) }));
    },
    reset() {
      delayMs = 0;
      catches.length = 0;
    },
    async close() {
      catches.length = 0;
      const closed = new Promise<void>((r) => server.close(() => r()));
      dropAll();
      await closed;
    },
  };
}
