// The page test harness: serves the built pages (build/pages) on 127.0.0.1,
// drives them in Debian's Chromium through playwright-core, and stands in for
// the native host with a bridge the test answers. One browser per test file
// (each Vitest file runs in its own process); close it with `closeHarness()`
// in `afterAll`. Benchmarks and scripts run under tsx and take a server and a
// browser of their own (`servePages`, `launchChromium`).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build as esbuild } from 'esbuild';
import { DOWNLOAD_EVENT } from '../../pages/shared/bridge';
import { BLANK_PATH, startStaticServer, type StaticServer } from './staticServer';

declare global {
  // Modules run in a page by `PageHandle.load`, by repo-relative path. Typed
  // loosely on purpose: each test casts to its module's own type.
  // eslint-disable-next-line no-var
  var __mods: Record<string, unknown> | undefined;
}

export const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const PAGES_DIR = join(REPO, 'build/pages');
export const SCREENSHOT_DIR = join(REPO, 'build/screenshots');

/** Answers one host command; throw to make the page's call fail with that message. */
export type BridgeHandler = (cmd: string, args: Record<string, unknown>) => unknown;

/** Answers by command name: a value is returned (a copy), a function is called with the arguments. */
export type BridgeTable = Record<string, unknown>;

export interface BridgeCall {
  cmd: string;
  args: Record<string, unknown>;
  /** Node-side time of the call, ms since 1970. */
  at: number;
}

export interface OpenOptions {
  /**
   * The stand-in host: a handler for every call, a table of answers laid over
   * the standard answers (`standardBridge`), or false for no host at all
   * (the page runs standalone). Default: the standard answers.
   */
  bridge?: BridgeHandler | BridgeTable | false;
  viewport?: { width: number; height: number };
  deviceScaleFactor?: number;
  /** Local storage texts set before the page's first script runs. */
  storage?: Record<string, string>;
  /** Extra script run before the page's own, on every load. */
  init?: string;
  /** Wait for this load state after navigating (default "load"). */
  waitUntil?: 'load' | 'domcontentloaded' | 'networkidle';
  /** Transparent page background in screenshots, as in the pet window. */
  transparent?: boolean;
  reducedMotion?: 'reduce' | 'no-preference';
  colorScheme?: 'light' | 'dark';
  /**
   * Fake the page's clock (Date, timers, animation frames) from this time
   * (ms since 1970) before its first script runs; time flows until the test
   * takes over with `page.clock` (`pauseAt`, `runFor`, `fastForward`).
   */
  clockAt?: number;
  /**
   * How the stand-in host treats the page's downloads. It tells the page what
   * became of each one, as the host does after its Save dialog: "save"
   * (default) reports each as saved once its file is written; "hold" leaves
   * the dialog open until the test answers with `reportDownload`.
   */
  downloads?: 'save' | 'hold';
}

export interface PageHandle {
  readonly page: Page;
  readonly context: BrowserContext;
  /** Every bridge call so far, in order. */
  readonly calls: BridgeCall[];
  /** Uncaught page errors and console errors so far. */
  readonly errors: string[];
  /** The page's origin, "http://127.0.0.1:PORT". */
  readonly origin: string;
  /** Calls of one command. */
  callsOf(cmd: string): BridgeCall[];
  /** Resolves with the first call of `cmd` (past or future) that `match` accepts. */
  waitForCall(cmd: string, match?: (args: Record<string, unknown>) => boolean, timeoutMs?: number): Promise<BridgeCall>;
  /** Saves a PNG of the page (or the `selector` element) under build/screenshots/NAME.png and returns its path. */
  screenshot(name: string, selector?: string): Promise<string>;
  /** The page's local storage texts. */
  storage(): Promise<Record<string, string>>;
  /**
   * Arms a wait for this page's next storage event of `key` (another page's
   * write reaching it); the function it gives resolves once the page's own
   * listeners have run. Arm it before the write.
   */
  storageEvent(key: string): Promise<() => Promise<void>>;
  /** URL of a module bundled from a TypeScript file (repo-relative), served on the page's origin. */
  module(entry: string): Promise<string>;
  /**
   * Bundles a TypeScript file (repo-relative) and runs it in the page; its
   * exports land on `globalThis.__mods[entry]` (until the next navigation).
   * Use it inside `page.evaluate`, not `import()`: Vitest rewrites `import()`
   * in test code, and the rewritten call does not exist in the page.
   */
  load(entry: string): Promise<void>;
  /**
   * Opens another page in the same browser context, as the second window of
   * the program: the same local storage (with its change events), broadcast
   * channels and locks, and a bridge of its own (`options.bridge`).
   */
  openSibling(path: string, options?: Omit<OpenOptions, 'storage' | 'deviceScaleFactor' | 'reducedMotion' | 'colorScheme'>): Promise<PageHandle>;
  /** Answers a held download (`downloads: "hold"`) as the host would; `url` is the download's address. */
  reportDownload(url: string, outcome: 'saved' | 'cancelled' | 'failed'): Promise<void>;
  /** Closes the page; the first page of a context closes the context with its siblings. */
  close(): Promise<void>;
}

const MONITOR = {
  name: 'HARNESS-1',
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  scaleFactor: 1,
  workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } },
};

/** A quiet desktop: nothing in front, no sound, no call. */
export const QUIET_SENSE = { audio: 0, full: false, fg: null, perch: null, mic: false };

/**
 * Answers for a plain desktop: one 1920 by 1080 monitor at scale 1 (work area
 * without a 40 px taskbar), the cursor in its middle, every window operation
 * accepted, `sense` a quiet desktop, `open_editor` and `open_setup_url`
 * accepted. Other commands fail with "Unknown command: NAME".
 */
export function standardBridge(overrides: BridgeTable = {}): BridgeHandler {
  let size = { width: 280, height: 330 };
  const answers: BridgeTable = {
    'window.available_monitors': [MONITOR],
    'window.current_monitor': MONITOR,
    'window.cursor_position': { x: 960, y: 540 },
    'window.scale_factor': 1,
    'window.outer_size': () => ({ ...size }),
    'window.set_size': (args: Record<string, unknown>) => {
      size = { width: Number(args.width), height: Number(args.height) };
      return null;
    },
    sense: QUIET_SENSE,
    open_editor: null,
    open_setup_url: null,
    ...overrides,
  };
  return (cmd, args) => {
    if (Object.hasOwn(answers, cmd)) {
      const a = answers[cmd];
      return typeof a === 'function' ? (a as (args: Record<string, unknown>) => unknown)(args) : structuredClone(a);
    }
    if (cmd.startsWith('window.')) return null;
    throw new Error(`Unknown command: ${cmd}`);
  };
}

let browser: Browser | null = null;
let server: StaticServer | null = null;
const open = new Set<PageHandle>();
let storageWaits = 0;

function chromiumPath(): string {
  const found = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  if (!found) throw new Error('chromium is not on PATH (apt-get install chromium)');
  return found;
}

/** Newest change time of the page sources (tests left out), in ms. */
function newestSource(dir: string): number {
  let newest = 0;
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) newest = Math.max(newest, newestSource(path));
    else if (!entry.name.endsWith('.test.ts')) newest = Math.max(newest, statSync(path).mtimeMs);
  }
  return newest;
}

/** Builds the pages when there is no build yet; concurrent test files wait for one build. */
function ensurePages(): void {
  const built = join(PAGES_DIR, 'index.html');
  if (existsSync(built)) {
    if (newestSource(join(REPO, 'pages')) > statSync(built).mtimeMs) {
      console.warn('harness: build/pages is older than the page sources; run `make pages` to test the current pages');
    }
    return;
  }
  const lock = join(REPO, 'build/.pages-lock');
  mkdirSync(join(REPO, 'build'), { recursive: true });
  try {
    mkdirSync(lock);
  } catch {
    const until = Date.now() + 120_000;
    while (existsSync(lock) && Date.now() < until) execFileSync('sleep', ['0.2']);
    if (existsSync(join(PAGES_DIR, 'index.html'))) return;
    throw new Error('the page build did not finish');
  }
  try {
    execFileSync('npx', ['vite', 'build', '--logLevel', 'warn'], { cwd: REPO, stdio: 'inherit' });
  } finally {
    rmSync(lock, { recursive: true, force: true });
  }
}

/** Launch flags: quiet, no outside traffic, WebGL2 on SwiftShader (software). */
export const CHROMIUM_ARGS = [
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-dev-shm-usage',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
];

export interface LaunchOptions {
  /** Lets Chromium use the GPU paths its blocklist keeps off the software device (benchmarks, the still picture). */
  ignoreGpuBlocklist?: boolean;
}

/** A headless Chromium of the caller's own, with the harness's flags; the caller closes it. */
export function launchChromium(options: LaunchOptions = {}): Promise<Browser> {
  const args = options.ignoreGpuBlocklist ? [...CHROMIUM_ARGS, '--ignore-gpu-blocklist'] : CHROMIUM_ARGS;
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

/** The shared browser of this test file. */
export async function harnessBrowser(): Promise<Browser> {
  if (!browser) browser = await launchChromium();
  return browser;
}

/**
 * Serves build/pages (building it when missing) on a server of the caller's
 * own; the caller closes it.
 */
export function servePages(): Promise<StaticServer> {
  ensurePages();
  return startStaticServer(PAGES_DIR);
}

async function harnessServer(): Promise<StaticServer> {
  if (!server) server = await servePages();
  return server;
}

const INSTALL_BRIDGE = `(() => {
  const call = globalThis.__pomuHarnessCall;
  globalThis.__pomuTestBridge = {
    async call(cmd, args) {
      const reply = await call(cmd, args ?? {});
      if (reply && typeof reply === 'object' && 'error' in reply) throw new Error(reply.error);
      return reply ? reply.value : null;
    },
    reportsDownloads: true,
  };
})();`;

/**
 * Opens one of the built pages (`path` such as "/index.html" or
 * "/editor.html#look") in a fresh browser context with its own storage.
 */
export async function openPage(path: string, options: OpenOptions = {}): Promise<PageHandle> {
  const b = await harnessBrowser();
  const context = await b.newContext({
    viewport: options.viewport ?? { width: 800, height: 600 },
    deviceScaleFactor: options.deviceScaleFactor ?? 1,
    reducedMotion: options.reducedMotion ?? 'no-preference',
    colorScheme: options.colorScheme ?? 'light',
  });
  try {
    return await attachPage(context, path, options, true);
  } catch (err) {
    await context.close().catch(() => {});
    throw err;
  }
}

async function attachPage(context: BrowserContext, path: string, options: OpenOptions, ownsContext: boolean): Promise<PageHandle> {
  const s = await harnessServer();
  const calls: BridgeCall[] = [];
  const errors: string[] = [];
  const waiters: { cmd: string; match: (a: Record<string, unknown>) => boolean; ok: (c: BridgeCall) => void }[] = [];
  const page = await context.newPage();
  if (options.viewport && !ownsContext) await page.setViewportSize(options.viewport);

  if (options.bridge !== false) {
    const b0 = options.bridge;
    const handler: BridgeHandler = typeof b0 === 'function' ? b0 : standardBridge(b0 ?? {});
    await page.exposeFunction('__pomuHarnessCall', async (cmd: string, args: Record<string, unknown>) => {
      const c: BridgeCall = { cmd, args, at: Date.now() };
      calls.push(c);
      for (const w of [...waiters]) {
        if (w.cmd === cmd && w.match(args)) {
          waiters.splice(waiters.indexOf(w), 1);
          w.ok(c);
        }
      }
      try {
        const value = await handler(cmd, args);
        return { value: value === undefined ? null : value };
      } catch (err) {
        return { error: err instanceof Error ? err.message : String(err) };
      }
    });
    await page.addInitScript({ content: INSTALL_BRIDGE });
  }
  if (options.clockAt !== undefined) await page.clock.install({ time: options.clockAt });
  if (options.init) await page.addInitScript({ content: options.init });
  if (options.transparent) {
    await page.addInitScript({
      content: `addEventListener('DOMContentLoaded', () => { document.documentElement.style.background = 'transparent'; });`,
    });
  }
  const reportDownload = (url: string, outcome: string) =>
    page.evaluate(([name, u, o]) => void dispatchEvent(new CustomEvent(name, { detail: { url: u, outcome: o } })), [DOWNLOAD_EVENT, url, outcome] as const);
  if (options.bridge !== false && options.downloads !== 'hold') {
    page.on('download', (d) => {
      // Told once the file is written, as the host tells after Save.
      void d.path().then(
        () => reportDownload(d.url(), 'saved'),
        () => reportDownload(d.url(), 'failed'),
      ).catch(() => {});
    });
  }
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
  });

  if (options.storage && Object.keys(options.storage).length > 0) {
    await page.goto(s.origin + BLANK_PATH);
    await page.evaluate((items) => {
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, options.storage);
  }
  await page.goto(s.origin + path, { waitUntil: options.waitUntil ?? 'load' });

  const handle: PageHandle = {
    page,
    context,
    calls,
    errors,
    origin: s.origin,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    waitForCall(cmd, match = () => true, timeoutMs = 10_000) {
      const past = calls.find((c) => c.cmd === cmd && match(c.args));
      if (past) return Promise.resolve(past);
      return new Promise((ok, fail) => {
        const w = { cmd, match, ok: (c: BridgeCall) => (clearTimeout(timer), ok(c)) };
        const timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(w), 1);
          fail(new Error(`no ${cmd} call within ${timeoutMs} ms`));
        }, timeoutMs);
        waiters.push(w);
      });
    },
    async screenshot(name, selector) {
      mkdirSync(SCREENSHOT_DIR, { recursive: true });
      const file = join(SCREENSHOT_DIR, `${name.replace(/[^A-Za-z0-9._-]/g, '_')}.png`);
      const target = selector ? page.locator(selector) : page;
      await target.screenshot({ path: file, omitBackground: options.transparent ?? false });
      return file;
    },
    storage: () =>
      page.evaluate(() => {
        const out: Record<string, string> = {};
        for (let i = 0; i < localStorage.length; i++) {
          const k = localStorage.key(i)!;
          out[k] = localStorage.getItem(k)!;
        }
        return out;
      }),
    async storageEvent(key) {
      const id = `${key}#${++storageWaits}`;
      await page.evaluate(
        ([k, i]) => {
          const g = globalThis as { __pomuStorageSeen?: Record<string, Promise<void>> };
          (g.__pomuStorageSeen ??= {})[i] = new Promise<void>((ok) => {
            const seen = (e: StorageEvent) => {
              if (e.key !== k) return;
              removeEventListener('storage', seen);
              // The page's listeners came first; a task later their own follow-ups have run too.
              setTimeout(ok);
            };
            addEventListener('storage', seen);
          });
        },
        [key, id] as const,
      );
      return () => page.evaluate((i) => (globalThis as { __pomuStorageSeen?: Record<string, Promise<void>> }).__pomuStorageSeen?.[i], id);
    },
    async reportDownload(url, outcome) {
      await reportDownload(url, outcome);
    },
    module: (entry) => bundleModule(entry),
    async load(entry) {
      const url = await bundleModule(entry);
      const name = JSON.stringify(entry);
      await page.addScriptTag({
        type: 'module',
        content: `import * as m from ${JSON.stringify(url)}; (globalThis.__mods ??= {})[${name}] = m;`,
      });
      await page.waitForFunction((e) => Boolean(globalThis.__mods?.[e]), entry);
    },
    async openSibling(siblingPath, siblingOptions = {}) {
      return attachPage(context, siblingPath, { ...siblingOptions, storage: undefined }, false);
    },
    async close() {
      open.delete(handle);
      if (ownsContext) await context.close().catch(() => {});
      else await page.close().catch(() => {});
    },
  };
  if (ownsContext) open.add(handle);
  return handle;
}

const bundled = new Map<string, string>();

/**
 * Bundles a TypeScript module (path relative to the repository) for the page
 * and returns the URL to `import()` there; rebuilt when the file changes.
 */
export async function bundleModule(entry: string): Promise<string> {
  const s = await harnessServer();
  const file = resolve(REPO, entry);
  const key = `${file}:${statSync(file).mtimeMs}`;
  const known = bundled.get(key);
  if (known) return known;
  const out = await esbuild({
    entryPoints: [file],
    bundle: true,
    format: 'esm',
    platform: 'browser',
    target: 'es2022',
    write: false,
    sourcemap: 'inline',
    logLevel: 'silent',
  });
  const url = `/__harness/mod/${createHash('sha256').update(key).digest('hex').slice(0, 16)}.js`;
  s.put(url, out.outputFiles[0]!.text, 'text/javascript; charset=utf-8');
  bundled.set(key, url);
  return url;
}

/** Closes every page, the browser and the server of this test file. */
export async function closeHarness(): Promise<void> {
  for (const h of [...open]) await h.close();
  await browser?.close().catch(() => {});
  await server?.close();
  browser = null;
  server = null;
  bundled.clear();
}
