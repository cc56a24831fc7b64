// Runs the relay straight in workerd, without Miniflare's development layer
// in front of it: the configuration a production isolate sees, for load
// figures. Its only outbound network is loopback (the auth service).
import { spawn, type ChildProcess } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { buildRelay, bundlePath, compatibilityDate, type Relay, type RelayOptions } from './harness';

const require = createRequire(import.meta.url);

function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const port = (s.address() as { port: number }).port;
      s.close(() => resolve(port));
    });
  });
}

const text = (s: string) => JSON.stringify(s);

export async function startWorkerd(options: RelayOptions): Promise<Relay> {
  await buildRelay();
  const port = options.port ?? (await freePort());
  const work = mkdtempSync(path.join(tmpdir(), 'relay-workerd-'));
  const storage = options.persist ?? path.join(work, 'storage');
  mkdirSync(storage, { recursive: true });
  const bindings = [
    `(name = "SUPABASE_URL", text = ${text(options.supabaseUrl)})`,
    `(name = "APP_ORIGINS", text = ${text(options.origins)})`,
    ...(options.ratePerMinute ? [`(name = "RATE_LIMIT_PER_MINUTE", text = ${text(String(options.ratePerMinute))})`] : []),
    '(name = "PAIRS", durableObjectNamespace = "PairObject")',
    '(name = "INDEX", durableObjectNamespace = "IndexObject")',
    '(name = "ROOMS", durableObjectNamespace = "RoomObject")',
  ];
  const ns = (c: string) => `(className = "${c}", uniqueKey = "pomu-relay-${c}", enableSql = true)`;
  const config = `using Workerd = import "/workerd/workerd.capnp";
const config :Workerd.Config = (
  services = [
    (name = "relay", worker = .relay),
    (name = "storage", disk = (path = ${text(storage)}, writable = true)),
    (name = "loopback", network = (allow = ["local"])),
  ],
  sockets = [(name = "http", address = "127.0.0.1:${port}", http = (), service = "relay")],
);
const relay :Workerd.Worker = (
  modules = [(name = "worker.js", esModule = embed "worker.js")],
  compatibilityDate = ${text(compatibilityDate)},
  bindings = [${bindings.join(', ')}],
  durableObjectNamespaces = [${['PairObject', 'IndexObject', 'RoomObject'].map(ns).join(', ')}],
  durableObjectStorage = (localDisk = "storage"),
  globalOutbound = "loopback",
);
`;
  // Embedded files are named relative to the configuration.
  copyFileSync(bundlePath, path.join(work, 'worker.js'));
  const file = path.join(work, 'relay.capnp');
  writeFileSync(file, config);
  const bin = require.resolve('workerd/bin/workerd');
  const child: ChildProcess = spawn(bin, ['serve', file], { stdio: ['ignore', 'inherit', 'inherit'] });
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 20_000;
  for (;;) {
    try {
      await fetch(url);
      break;
    } catch {
      if (Date.now() > deadline || child.exitCode !== null) throw new Error('workerd did not start');
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  return {
    url,
    pid: child.pid!,
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((r) => child.once('exit', r));
      }
      rmSync(work, { recursive: true, force: true });
    },
  };
}
