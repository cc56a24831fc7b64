// Runs the relay in workerd (through Miniflare) on a loopback port, built
// from the same sources `wrangler deploy` ships.
import { build } from 'esbuild';
import { Miniflare } from 'miniflare';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { readFileSync, renameSync } from 'node:fs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const bundlePath = path.join(root, 'dist', 'worker.js');
const bundle = bundlePath;

// wrangler.jsonc is the one place for the date; comments are stripped to read it.
const wranglerConfig = JSON.parse(
  readFileSync(path.join(root, 'wrangler.jsonc'), 'utf8').replace(/^\s*\/\/.*$/gm, ''),
) as { compatibility_date: string };
export const compatibilityDate = wranglerConfig.compatibility_date;

let built: Promise<void> | null = null;

// Test files build in parallel processes: each writes its own file and moves
// it into place, so no relay ever starts from a half-written bundle.
export function buildRelay(): Promise<void> {
  const own = `${bundle}.${process.pid}.tmp`;
  built ??= build({
    entryPoints: [path.join(root, 'src', 'worker.ts')],
    outfile: own,
    bundle: true,
    format: 'esm',
    platform: 'neutral',
    target: 'es2022',
    conditions: ['workerd', 'worker', 'browser'],
    mainFields: ['module', 'main'],
    external: ['cloudflare:*'],
    logLevel: 'warning',
  }).then(() => renameSync(own, bundle));
  return built;
}

export interface RelayOptions {
  supabaseUrl: string;
  origins: string;
  // A folder to keep the objects' storage in, so a restart finds it again.
  persist?: string;
  ratePerMinute?: number;
  roomFramesPerMinute?: number;
  ticketSeconds?: number;
  ticketSecret?: string;
  port?: number;
}

export interface Relay {
  url: string;
  // The workerd process, when the relay runs in one of its own.
  pid?: number;
  stop(): Promise<void>;
}

export async function startRelay(options: RelayOptions): Promise<Relay> {
  await buildRelay();
  const mf = new Miniflare({
    host: '127.0.0.1',
    port: options.port ?? 0,
    modules: true,
    scriptPath: bundle,
    // A placeholder request.cf; never fetched from the network.
    cf: false,
    compatibilityDate: wranglerConfig.compatibility_date,
    bindings: {
      SUPABASE_URL: options.supabaseUrl,
      APP_ORIGINS: options.origins,
      ...(options.ratePerMinute ? { RATE_LIMIT_PER_MINUTE: String(options.ratePerMinute) } : {}),
      ...(options.roomFramesPerMinute ? { ROOM_FRAMES_PER_MINUTE: String(options.roomFramesPerMinute) } : {}),
      ...(options.ticketSeconds ? { TICKET_SECONDS: String(options.ticketSeconds) } : {}),
      ...(options.ticketSecret ? { TICKET_SECRET: options.ticketSecret } : {}),
    },
    durableObjects: {
      PAIRS: { className: 'PairObject', useSQLite: true },
      INDEX: { className: 'IndexObject', useSQLite: true },
      ROOMS: { className: 'RoomObject', useSQLite: true },
    },
    durableObjectsPersist: options.persist ?? false,
  });
  const url = (await mf.ready).origin;
  return { url, stop: () => mf.dispose() };
}
