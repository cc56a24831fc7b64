// The software tier in the engine the program really runs on: WebKitGTK
// (MiniBrowser driven through WebKitWebDriver under a private Xvfb), default
// pet at the desk size and lite. The GPU tier there is llvmpipe, measured in
// the same run as the baseline. Needs the page build; skipped with a note
// when WebKitGTK's tools are missing.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { servePages } from '../tests/harness';
import { median, report } from './report';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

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
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, DISPLAY: x.display }, stdio: 'ignore' });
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
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
    })) as { sessionId: string };
    session = created.sessionId;
    const measure = async (query: string): Promise<{ ms: number; size: string }> => {
      await wd(base, 'POST', `/session/${session}/url`, { url: `${server.origin}/dev.html?spin=0&angle=0.35&time=1&${query}` });
      const out = (await wd(base, 'POST', `/session/${session}/execute/async`, {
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
      return { ms: median(out.samples), size: out.size };
    };
    const sw = await measure('tier=software');
    const lite = await measure('tier=software&lite=1');
    const gpu = await measure('tier=gpu');
    report(`render-webkit-software-${sw.size}`, sw.ms, 'ms', 8);
    report(`render-webkit-software-lite-${lite.size}`, lite.ms, 'ms', 3);
    report(`render-webkit-gpu-llvmpipe-${gpu.size}`, gpu.ms, 'ms', 33);
    report('render-webkit-software-vs-gpu', sw.ms / gpu.ms, 'ratio', 2);
  } finally {
    if (session) await wd(base, 'DELETE', `/session/${session}`).catch(() => undefined);
    driver.kill();
    x.proc.kill();
    await server.close();
  }
}

await main();
