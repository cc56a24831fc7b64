// scratch: screenshots of the pet settled, asleep and a walking strip, for a given binary
import { execFileSync } from 'node:child_process';
import { startDesktop } from '../tests/host/desktop';
import { petDrawn, startHost } from '../tests/host/host';
const [binary, tag] = [process.argv[2]!, process.argv[3]!];
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const desk = await startDesktop({ strut: 48 });
const host = await startHost(desk, undefined, binary);
try {
  desk.xdotool('mousemove', String(desk.width - 5), '5');
  await petDrawn(host);
  const xid = (await host.window('main'))!.xid!;
  console.log(await host.evaluate('main', `return performance.getEntriesByType('mark').map((m) => m.name + ' ' + m.startTime.toFixed(0)).join(', ') + ' first render ' + globalThis.__pomuDesk.firstRenderMs.toFixed(1);`));
  const shot = (name: string) => {
    const g = desk.geometry(xid);
    const p = desk.screenshot(`/tmp/idle/shots/${tag}-${name}-full.png`);
    execFileSync('convert', [p, '-crop', `${g.width}x${g.height}+${g.x}+${g.y}`, '+repage', `/tmp/idle/shots/${tag}-${name}.png`]);
  };
  const pre = `const d = globalThis.__pomuDesk; const b = d.behaviour;`;
  await host.evaluate('main', `${pre} b.life.stop(); b.state.walk = 0; b.setAct('idle'); d.hold = setInterval(() => { b.life.stop(); b.state.walk = 0; b.state.still = Math.min(b.state.still, 60); }, 250); return 0;`);
  await sleep(6000);
  shot('settled');
  await host.evaluate('main', `${pre} clearInterval(d.hold); b.state.walk = 0; b.sleep(1e9); return 0;`);
  await sleep(8000);
  shot('asleep');
  console.log('done', tag);
} finally {
  await host.kill?.();
  await desk.stop();
}
process.exit(0);
