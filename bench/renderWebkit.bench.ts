// The software tier in the engine the program really runs on: WebKitGTK
// (MiniBrowser driven through WebKitWebDriver under a private Xvfb), default
// pet at the desk size and lite, with the engine set up as the program sets
// it up on emulated GL. The GPU tier there is llvmpipe with the engine's own
// defaults, measured in the same run as the baseline. Needs the page build;
// skipped with a note when WebKitGTK's tools are missing.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { servePages } from '../tests/harness';
import { median, report } from './report';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// What the program does on emulated GL (src/shell/software_gl.cc): no 2D
// canvas acceleration, llvmpipe on the compositor's own thread, Skia painting
// on the CPU. A canvas drawn on llvmpipe costs each put picture about 2 ms more.
const PROGRAM_ENGINE = {
  env: { LP_NUM_THREADS: '0', WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' },
  args: ['--enable-2d-canvas-acceleration=false'],
};

function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const port = (s.address() as { port: number }).port;
      s.close(() => ok(port));
    });
  });
}

function startXvfb(): Promise<{ proc: ChildProcess; display: string }> {
  return new Promise((ok, fail) => {
    const proc = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'pipe', 'ignore'] });
    proc.once('error', fail);
    proc.stdout!.once('data', (d: Buffer) => ok({ proc, display: `:${d.toString().trim()}` }));
  });
}

async function wd(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const res = await fetch(base + path, { method, body: body === undefined ? undefined : JSON.stringify(body), headers: { 'content-type': 'application/json' } });
  const json = (await res.json()) as { value: unknown };
  if (!res.ok) throw new Error(`WebDriver ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

async function main(): Promise<void> {
  if (!existsSync(MINIBROWSER) || !existsSync('/usr/bin/WebKitWebDriver')) {
    console.log('# renderWebkit: WebKitGTK MiniBrowser or WebKitWebDriver missing, skipped');
    return;
  }
  const server = await servePages();
  const x = await startXvfb();
  try {
    const program = await inBrowser(server.origin, x.display, PROGRAM_ENGINE, ['tier=software', 'tier=software&lite=1']);
    const defaults = await inBrowser(server.origin, x.display, { env: {}, args: [] }, ['tier=gpu']);
    const [sw, lite] = program;
    const [gpu] = defaults;
    report(`render-webkit-software-${sw!.size}`, sw!.ms, 'ms', 8);
    report(`render-webkit-software-lite-${lite!.size}`, lite!.ms, 'ms', 3);
    report(`render-webkit-gpu-llvmpipe-${gpu!.size}`, gpu!.ms, 'ms', 33);
    report('render-webkit-software-vs-gpu', sw!.ms / gpu!.ms, 'ratio', 2);
  } finally {
    x.proc.kill();
    await server.close();
  }
}

/** The median frame time of each dev page query, in one browser started with `engine`'s set-up. */
async function inBrowser(
  origin: string,
  display: string,
  engine: { env: Record<string, string>; args: string[] },
  queries: string[],
): Promise<{ ms: number; size: string }[]> {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, DISPLAY: display, ...engine.env }, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  let session = '';
  try {
    for (let i = 0; i < 50; i++) {
      try {
        await wd(base, 'GET', '/status');
        break;
      } catch {
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    const created = (await wd(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation', ...engine.args] } } },
    })) as { sessionId: string };
    session = created.sessionId;
    const out: { ms: number; size: string }[] = [];
    for (const query of queries) {
      await wd(base, 'POST', `/session/${session}/url`, { url: `${origin}/dev.html?spin=0&angle=0.35&time=1&${query}` });
      const got = (await wd(base, 'POST', `/session/${session}/execute/async`, {
        script: `const done = arguments[0];
          const wait = () => {
            const h = window.__pomuDev;
            if (!h || h.frames < 1) return setTimeout(wait, 50);
            h.time(30);
            // WebKit's clock is coarse: time batches of frames
            const samples = [];
            for (let i = 0; i < 15; i++) {
              const t0 = performance.now();
              h.time(10);
              samples.push((performance.now() - t0) / 10);
            }
            const c = document.querySelector('canvas');
            done({ samples, size: c.width + 'x' + c.height });
          };
          wait();`,
        args: [],
      })) as { samples: number[]; size: string };
      out.push({ ms: median(got.samples), size: got.size });
    }
    return out;
  } finally {
    if (session) await wd(base, 'DELETE', `/session/${session}`).catch(() => undefined);
    driver.kill();
  }
}

await main();
