// The pet page on the real desktop senses: a full-screen window parks the pet,
// a tone on the sound server makes it dance, a recording stream is a call.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { type SoundServer, startSoundServer } from './sound';
import { useTestDesktop } from './testDesktop';

let sound: SoundServer;

beforeAll(async () => {
  sound = await startSoundServer();
});
afterAll(async () => {
  await sound?.stop();
});
const { desktop, host, shot } = useTestDesktop({ strut: 40, host: { env: () => sound.env, end: 'kill' } });

const desk = <T>(body: string) =>
  host.evaluate<T>('main', `const d = globalThis.__pomuDesk; const b = d.behaviour; const S = b.state; ${body}`);

beforeAll(async () => {
  await waitFor('the pet drawn', async () => (await desk<number>('return d.renders;')) > 0, 20_000);
  // Dancing is off by default; the owner turns it on.
  await desk(`const cfg = JSON.parse(localStorage.getItem('nibbo.cfg') ?? '{}');
    localStorage.setItem('nibbo.cfg', JSON.stringify({ ...cfg, senses: { ...(cfg.senses ?? {}), dance: true } }));
    d.checkConfig(); return 0;`);
});

describe('the pet on the real desktop senses', () => {
  it('hides while a full-screen window is in front and comes back after it', async () => {
    const { client, xid } = await desktop.openWindow('pomu-film', 200, 150, 500, 300);
    await desktop.x('xdotool', 'windowactivate', '--sync', String(xid));
    const pet = (await host.window('main'))!.xid!;
    await waitFor('the window in front', async () => (await desk<number | null>('return d.placement.sense.fg?.id ?? null;')) === xid);
    expect(await desk<boolean>('return d.placement.hidden;')).toBe(false);
    await desktop.x('wmctrl', '-i', '-r', String(xid), '-b', 'add,fullscreen');
    await waitFor('the pet parked', async () => await desk<boolean>('return d.placement.hidden;'), 10_000);
    // Parked at (−30000, −30000); the window manager may keep part of it on screen, out of sight.
    await waitFor('the window out of sight', () => desktop.outOfSight(pet), 10_000);
    shot('senses-host-fullscreen');
    await desktop.x('wmctrl', '-i', '-r', String(xid), '-b', 'remove,fullscreen');
    await waitFor('the pet back', async () => !(await desk<boolean>('return d.placement.hidden;')), 10_000);
    await waitFor('the window on screen', async () => desktop.geometry(pet).x >= 0 && !(await desktop.outOfSight(pet)), 10_000);
    client.child.kill();
  });

  it('dances to a tone playing on the sound server, and keeps quiet while a program records', async () => {
    await sound.warmUp();
    const player = sound.play(sound.tone('dance.wav', { seconds: 30, amplitude: 0.5 }));
    try {
      await waitFor('music', async () => await desk<boolean>('return S.music;'), 10_000);
      await desk('b.life.stop(); return 0;');
      const moves = await waitFor(
        'a dance',
        async () => {
          const m = await desk<[number, number, boolean]>('return [b.pose.rec.roll, d.placement.senseMs, S.music];');
          return Math.abs(m[0]) > 0.02 ? m : undefined;
        },
        10_000,
      );
      expect(moves.slice(1)).toEqual([120, true]);
      expect(await desk<readonly string[]>('return d.pet().wearing;')).toContain('headphones');
      shot('senses-host-dance');
    } finally {
      player.kill();
    }
    await waitFor('the music over', async () => !(await desk<boolean>('return S.music;')), 15_000);

    const recorder = sound.record();
    try {
      await waitFor('a call', async () => (await desk<string>('return b.ctx.mode();')) === 'call', 10_000);
      expect(await desk<string>('return b.life.scene;')).toBe('');
    } finally {
      recorder.kill();
    }
    await waitFor('the call over', async () => (await desk<string>('return b.ctx.mode();')) === '', 15_000);
  });
});
