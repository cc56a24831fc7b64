// A small static web server on 127.0.0.1 (a free port) for the built pages.
// Besides the files under its root it serves the harness's own addresses
// under /__harness/: an empty page on the same origin (used to seed local
// storage before a page's scripts run) and bundled test modules.
import { createReadStream } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { listenLoopback } from '../support/loopbackServer';
import { cloudBuildJson, fillCloudBuild } from '../../tools/assets/cloudBuild';

// Pages are served as a test build of the program serves them: cloud services
// on loopback count, and there is no default service.
const TEST_CLOUD_BUILD = cloudBuildJson({
  workersDomain: 'workers.dev',
  supabaseDomain: 'supabase.co',
  loopback: true,
  defaultRelay: '',
  defaultAuth: '',
  defaultKey: '',
});

const TYPES: Readonly<Record<string, string>> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.webp': 'image/webp',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
};

export function contentType(path: string): string {
  return TYPES[extname(path).toLowerCase()] ?? 'application/octet-stream';
}

export interface StaticServer {
  /** "http://127.0.0.1:PORT" */
  readonly origin: string;
  /** Serves `body` at `path` (under /__harness/) until the server closes. */
  put(path: string, body: string, type: string): void;
  close(): Promise<void>;
}

export const BLANK_PATH = '/__harness/blank.html';

/** Starts serving `root`. */
export async function startStaticServer(root: string): Promise<StaticServer> {
  const base = resolve(root);
  const extra = new Map<string, { body: string; type: string }>([
    [BLANK_PATH, { body: '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><title>blank</title>', type: TYPES['.html']! }],
  ]);
  const server: Server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const send = (status: number, text: string) => {
      res.writeHead(status, { 'content-type': 'text/plain; charset=utf-8', 'cache-control': 'no-store' });
      res.end(text);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') return send(405, 'method not allowed');
    let path: string;
    try {
      path = decodeURIComponent(url.pathname);
    } catch {
      return send(400, 'bad path');
    }
    const own = extra.get(path);
    if (own) {
      res.writeHead(200, { 'content-type': own.type, 'cache-control': 'no-store' });
      return res.end(req.method === 'HEAD' ? undefined : own.body);
    }
    if (path.endsWith('/')) path += 'index.html';
    // A browser Google sign-in returns to the callback page under a path that names the sign-in.
    if (/^\/nibbo-auth\/[^/]+\/auth-callback\.html$/.test(path)) path = '/auth-callback.html';
    const file = normalize(join(base, path));
    if (file !== base && !file.startsWith(base + sep)) return send(403, 'outside the root');
    try {
      const info = await stat(file);
      if (!info.isFile()) return send(404, 'not found');
      if (file.endsWith('.html')) {
        const html = Buffer.from(fillCloudBuild(await readFile(file, 'utf8'), TEST_CLOUD_BUILD), 'utf8');
        res.writeHead(200, { 'content-type': contentType(file), 'content-length': html.length, 'cache-control': 'no-store' });
        return res.end(req.method === 'HEAD' ? undefined : html);
      }
      res.writeHead(200, { 'content-type': contentType(file), 'content-length': info.size, 'cache-control': 'no-store' });
      if (req.method === 'HEAD') return res.end();
      createReadStream(file).pipe(res);
    } catch {
      // browsers ask for an icon the pages need not have; that is no error of the page
      if (path === '/favicon.ico') {
        res.writeHead(204, { 'cache-control': 'no-store' });
        return res.end();
      }
      send(404, 'not found');
    }
  });
  const { origin, close } = await listenLoopback(server);
  return {
    origin,
    put(path, body, type) {
      extra.set(path.startsWith('/__harness/') ? path : `/__harness/${path.replace(/^\/+/, '')}`, { body, type });
    },
    close,
  };
}
