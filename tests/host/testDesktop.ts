// What every host test file sets up and tears down: a private desktop for the
// file (or one describe block), the programs its tests start there and the
// order they end in. Call useTestDesktop() at the top of the file or block;
// the desktop and the file's host it hands back are stand-ins that reach the
// real ones once the block's beforeAll has run, so tests use them as they are.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll } from 'vitest';
import { SCREENSHOT_DIR } from '../harness';
import { type Desktop, type DesktopOptions, startDesktop, waitFor } from './desktop';
import { type Host, installFakeBrowser, newProfile, startHost } from './host';

export interface FileHostOptions {
  /** More environment for the program, read when it starts (a sound server's, say). */
  env?: () => NodeJS.ProcessEnv;
  /** Waits for the pet window to be mapped before the tests (true unless set). */
  mapped?: boolean;
  /** Runs after every start of the file's host, restarts too (opening the editor, say). */
  ready?: (host: Host) => Promise<void>;
  /** How the file's host ends after the tests: asked to quit (the default) or killed. */
  end?: 'stop' | 'kill';
}

export interface TestDesktopOptions extends DesktopOptions {
  /** Starts one host for the whole block on the block's profile. */
  host?: true | FileHostOptions;
  /** Makes a stand-in the profile's default browser (its log: `browserLog`). */
  fakeBrowser?: boolean;
}

export interface TestDesktop {
  desktop: Desktop;
  /** The block's own host, when `host` asked for one. */
  host: Host;
  /** The block's profile (the file host's home). */
  readonly home: string;
  /** The file the fake browser appends every address it is given to. */
  readonly browserLog: string;
  /** Starts another host, killed after the current test; on a fresh profile unless `home`. */
  start(home?: string, binary?: string, env?: NodeJS.ProcessEnv): Promise<Host>;
  /** Quits the block's host and starts it again on the same profile. */
  restart(): Promise<Host>;
  /** Saves a screenshot of the whole desktop as NAME.png in the screenshots folder; its path. */
  shot(name: string): string;
}

/** An object that forwards to whatever `current()` is when it is used. */
function standIn<T extends object>(what: string, current: () => T | undefined): T {
  return new Proxy({} as T, {
    get(_, key) {
      const target = current();
      if (!target) throw new Error(`${what} is not up yet (use it from a hook or test)`);
      const v = Reflect.get(target, key) as unknown;
      return typeof v === 'function' ? (v as (...a: unknown[]) => unknown).bind(target) : v;
    },
  });
}

// The daily clock asks "how are you today?" at random from 11:00 to 20:59
// while the owner is about, and the question holds off scenes and games for
// 90 s; from bedtime on it starts a 20–40 s wind-down every half hour: a test
// would meet either or not by the hour it runs at. The file's pet does
// neither on its own; a test that wants them turns them on.
async function noCheckins(h: Host): Promise<void> {
  await waitFor('the pet page', () => h.evaluate<boolean>('main', 'return globalThis.__pomuDesk !== undefined;').catch(() => false), 20_000);
  await h.evaluate(
    'main',
    `const d = globalThis.__pomuDesk; const cfg = d.cfg();
     localStorage.setItem('nibbo.cfg', JSON.stringify({ ...cfg, care: { ...cfg.care, checkin: false }, personality: { ...cfg.personality, windDown: false } }));
     d.checkConfig(); return 0;`,
  );
}

export function useTestDesktop(options: TestDesktopOptions = {}): TestDesktop {
  const { host: hostOptions, fakeBrowser, ...desktopOptions } = options;
  const fileHost: FileHostOptions | null = hostOptions === true ? {} : (hostOptions ?? null);
  let desktop: Desktop | undefined;
  let host: Host | undefined;
  let home = '';
  let browserLog = '';
  const others: Host[] = [];

  const startFileHost = async (): Promise<Host> => {
    const h = await startHost(desktop!, home, undefined, fileHost?.env?.() ?? {});
    host = h;
    if (fileHost?.mapped !== false) {
      await h.mapped();
      await noCheckins(h);
    }
    await fileHost?.ready?.(h);
    return h;
  };

  beforeAll(async () => {
    desktop = await startDesktop(desktopOptions);
    home = newProfile();
    if (fakeBrowser) browserLog = installFakeBrowser(home);
    if (fileHost) await startFileHost();
  });
  afterEach(async () => {
    while (others.length) await others.pop()!.kill();
  });
  afterAll(async () => {
    await (fileHost?.end === 'kill' ? host?.kill() : host?.stop());
    await desktop?.stop();
  });

  return {
    desktop: standIn('the test desktop', () => desktop),
    host: standIn("the file's host", () => host),
    get home() {
      return home;
    },
    get browserLog() {
      return browserLog;
    },
    async start(at = newProfile(), binary, env = {}) {
      const h = await startHost(desktop!, at, binary, env);
      others.push(h);
      return h;
    },
    async restart() {
      await host?.quit(0);
      return startFileHost();
    },
    shot(name) {
      mkdirSync(SCREENSHOT_DIR, { recursive: true });
      return desktop!.screenshot(join(SCREENSHOT_DIR, `${name}.png`));
    },
  };
}
