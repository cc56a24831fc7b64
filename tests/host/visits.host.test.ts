// Visits on the real program: the editor's preview visit of Mint asked over
// the preview channel, with the pet window widened for the guest while it is
// on stage and narrowed again after it walked off; the pet's own trip away,
// with the away button clicked to call it home. Screenshots of each moment.
import { describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { petWindowBox, petWindowShot, quietPet } from './petWindow';
import { useTestDesktop } from './testDesktop';

const t = useTestDesktop({ width: 1280, height: 800, strut: 40, host: { ready: quietPet } });
const desk = t.desktop;
const host = t.host;
const windowBox = () => petWindowBox(host);
const shot = (name: string) => petWindowShot((n) => t.shot(n), host, name);

const visitor = () =>
  host.evaluate<{ doing: string; arrived: boolean; leaving: boolean; press: number; x: number } | null>(
    'main',
    'const v = globalThis.__pomuDesk.visits.visitor; return v && { doing: v.doing, arrived: v.arrived, leaving: v.leaving, press: v.press, x: v.x };',
  );

describe('visits on the desktop', () => {
  it('a preview visit widens the window for Mint, shows it hugging and dancing, and narrows it after it left', async () => {
    const before = await windowBox();
    expect(before.w).toBe(300);
    const played = await host.evaluate<unknown>(
      'main',
      `return await new Promise((resolve) => {
         const ch = new BroadcastChannel('nibbo.sky.preview');
         ch.onmessage = (e) => { ch.close(); resolve(e.data); };
         ch.postMessage({ request: '0123456789abcdef', preview: 'visit' });
         setTimeout(() => resolve(null), 3000);
       });`,
    );
    expect(played).toEqual({ request: '0123456789abcdef', played: true });
    // The window grows by the visitor's width on each side (size 0.6: 124 px).
    await waitFor('the window widened', async () => (await windowBox()).w === 300 + 2 * 124, 10_000);
    await waitFor('Mint walking in', async () => {
      const v = await visitor();
      return v !== null && !v.arrived && Math.abs(v.x) < 4.2;
    });
    await shot('visit-host-arriving');
    await waitFor('Mint hugging', async () => ((await visitor())?.press ?? 0) > 0.9, 20_000);
    await shot('visit-host-hugging');
    await waitFor('Mint dancing', async () => (await visitor())?.doing === 'dance', 20_000);
    await new Promise((r) => setTimeout(r, 900));
    await shot('visit-host-dancing');
    await waitFor('Mint walking off', async () => {
      const v = await visitor();
      return v !== null && v.leaving && Math.abs(v.x) > 3.4;
    }, 30_000);
    await shot('visit-host-leaving');
    await waitFor('Mint gone', async () => (await visitor()) === null, 10_000);
    await waitFor('the window narrowed', async () => (await windowBox()).w === 300, 10_000);
  }, 120_000);

  it('the pet away leaves the away button where it stood; a click on it calls the pet home', async () => {
    await host.evaluate('main', 'const d = globalThis.__pomuDesk; d.behaviour.state.leaveX = d.placement.where().x; d.behaviour.life.start("leave"); return 0;');
    await waitFor('the pet away', () => host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.state.away !== null;'), 20_000);
    // The invisible pet walks back to where it left from, and the button follows it.
    await new Promise((r) => setTimeout(r, 1500));
    await shot('visit-host-away');
    const at = await host.evaluate<{ x: number; y: number; text: string }>(
      'main',
      `const p = globalThis.__pomuDesk.placement, b = document.getElementById('away'), r = b.getBoundingClientRect();
       return { x: Math.round(p.x + (r.left + r.right) / 2 * p.window.scale), y: Math.round(p.y + (r.top + r.bottom) / 2 * p.window.scale), text: b.textContent };`,
    );
    expect(at.text).toBe('Visiting partner · call home');
    await waitFor('the away button clicked', async () => {
      desk.xdotool('mousemove', String(at.x), String(at.y));
      await new Promise((r) => setTimeout(r, 250));
      desk.xdotool('click', '1');
      await new Promise((r) => setTimeout(r, 250));
      return host.evaluate<boolean>('main', 'return globalThis.__pomuDesk.behaviour.state.away === null;');
    }, 15_000);
    await waitFor('the pet back in sight', () => host.evaluate<boolean>('main', 'return !globalThis.__pomuDesk.placement.ghost;'), 20_000);
    await waitFor('the pet home', () => host.evaluate<boolean>('main', 'return document.getElementById("words").textContent === "I’m home! ♥";'), 20_000);
    await shot('visit-host-home');
  }, 90_000);
});
