// `sense` against the real X server (Xvfb with openbox) and a PulseAudio
// server of the test's own, called from the pet page as its bridge does.
import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './desktop';
import { type Host, newProfile } from './host';
import { type SoundServer, startSoundServer } from './sound';
import { useTestDesktop } from './testDesktop';
import { startTypingBus } from './typing';

interface WindowRecord {
  id: number;
  l: number;
  t: number;
  r: number;
  b: number;
  max: boolean;
  caret?: [number, number];
  petActive: boolean;
}
interface Answer {
  audio: number | null;
  full: boolean;
  fg: WindowRecord | null;
  perch: WindowRecord | null;
  mic: boolean;
}

const ALL_ON = { music: true, calls: true, windows: true, fullscreen: true, perch: null };
const ALL_OFF = { music: false, calls: false, windows: false, fullscreen: false, perch: null };
const STRUT = 40;

let sound: SoundServer;

beforeAll(async () => {
  sound = await startSoundServer();
});
afterAll(async () => {
  await sound?.stop();
});
const testDesktop = useTestDesktop({ strut: STRUT });
const { desktop } = testDesktop;

async function start(home = newProfile()): Promise<Host> {
  const h = await testDesktop.start(home, undefined, sound.env);
  await h.mapped();
  return h;
}

async function sense(h: Host, args: Record<string, unknown>): Promise<Answer> {
  const r = await h.invoke('main', 'sense', args);
  if (!r.ok) throw new Error(r.error);
  return r.value as Answer;
}

/** An ordinary window with a title of its own; its X id. */
async function openWindow(title: string, geometry: string): Promise<number> {
  desktop.spawnClient('xmessage', '-title', title, '-geometry', geometry, title);
  const found = await waitFor(title, async () => {
    const out = await desktop.x('xdotool', 'search', '--onlyvisible', '--name', `^${title}$`).catch(() => '');
    return out.trim().split('\n')[0] || undefined;
  });
  return Number(found);
}

async function activate(xid: number): Promise<void> {
  await desktop.x('xdotool', 'windowactivate', '--sync', String(xid));
}

/** The X connections process `pid` holds to this desktop's server. */
function xConnections(pid: number): number {
  const out = execFileSync('ss', ['-xpn'], { encoding: 'utf8' });
  const own = new Set<string>();
  const serverPeers: string[] = [];
  const socket = `/tmp/.X11-unix/X${desktop.display.slice(1)}`;
  for (const line of out.split('\n')) {
    // Netid State Recv-Q Send-Q Local Inode Peer Inode [Process]
    const cols = line.trim().split(/\s+/);
    if (cols.length < 8) continue;
    if (line.includes(`pid=${pid},`)) own.add(cols[5]!);
    if (cols[4]!.endsWith(socket)) serverPeers.push(cols[7]!);
  }
  return serverPeers.filter((p) => own.has(p)).length;
}

describe('sense', () => {
  it('reports the window in front: maximised, then full screen', async () => {
    const h = await start();
    const xid = await openWindow('pomu-work', '400x300+100+100');
    await activate(xid);
    const plain = await waitFor('the window in front', async () => {
      const a = await sense(h, ALL_ON);
      return a.fg?.id === xid ? a : undefined;
    });
    expect(plain.fg).toMatchObject({ max: false, petActive: false });
    expect(plain.full).toBe(false);
    // The visible frame includes openbox's decorations around the client.
    const geo = desktop.geometry(xid);
    expect(plain.fg!.l).toBeLessThanOrEqual(geo.x);
    expect(plain.fg!.t).toBeLessThan(geo.y);
    expect(plain.fg!.r).toBeGreaterThanOrEqual(geo.x + geo.width);
    expect(plain.fg!.b).toBeGreaterThanOrEqual(geo.y + geo.height);

    // One of the program's own windows in front: still the owner's window, marked.
    await h.openEditor();
    const editor = await waitFor('the editor', async () => {
      const w = await h.window('editor');
      return w?.viewable && w.xid ? w.xid : undefined;
    });
    await activate(editor);
    const own = await waitFor('own window in front', async () => {
      const a = await sense(h, ALL_ON);
      return a.fg?.petActive ? a : undefined;
    });
    expect(own.fg).toMatchObject({ id: xid, petActive: true });
    expect(own.fg).not.toHaveProperty('caret');
    await h.close('editor');
    await activate(xid);

    await desktop.x('wmctrl', '-i', '-r', String(xid), '-b', 'add,maximized_vert,maximized_horz');
    // It fills the work area above the dock, which is not the whole monitor.
    // (Openbox sets the state before the new frame widths: wait for both.)
    const workArea = { id: xid, max: true, l: 0, t: 0, r: desktop.width, b: desktop.height - STRUT };
    const maxed = await waitFor('maximised', async () => {
      const a = await sense(h, ALL_ON);
      return a.fg && Object.entries(workArea).every(([k, v]) => a.fg![k as keyof WindowRecord] === v) ? a : undefined;
    });
    expect(maxed.full).toBe(false);

    await desktop.x('wmctrl', '-i', '-r', String(xid), '-b', 'add,fullscreen');
    const full = await waitFor('full screen', async () => {
      const a = await sense(h, ALL_ON);
      return a.full ? a : undefined;
    });
    expect(full.fg).toBeNull();
    // Without the full-screen sense it is just the window in front.
    const windowsOnly = await sense(h, { ...ALL_OFF, windows: true });
    expect(windowsOnly).toMatchObject({ full: false, fg: { id: xid, l: 0, t: 0, r: desktop.width, b: desktop.height } });
    // With only `calls`, no window is reported.
    expect((await sense(h, { ...ALL_OFF, calls: true })).fg).toBeNull();
  });

  it('re-reads the perched window by id; a closed or made-up id answers null and the host goes on', async () => {
    const h = await start();
    const xid = await openWindow('pomu-perch', '500x200+300+200');
    const perched = await sense(h, { ...ALL_OFF, windows: true, perch: xid });
    expect(perched.perch).toMatchObject({ id: xid, max: false, petActive: false });
    expect(perched.perch).not.toHaveProperty('caret');
    const geo = desktop.geometry(xid);
    expect(perched.perch!.r - perched.perch!.l).toBeGreaterThanOrEqual(geo.width);

    await desktop.x('xdotool', 'windowminimize', '--sync', String(xid));
    await waitFor('minimised perch gone', async () => (await sense(h, { ...ALL_OFF, windows: true, perch: xid })).perch === null);
    await desktop.x('xdotool', 'windowkill', String(xid));
    await waitFor('closed perch gone', async () => (await sense(h, { ...ALL_OFF, windows: true, perch: xid })).perch === null);

    const root = Number(/Window id: (0x[0-9a-f]+)/.exec(await desktop.x('xwininfo', '-root'))![1]);
    for (const perch of [0, 0xffffffff, root, xid, -1, 0.5, 2 ** 53, 1e300, -1e300]) {
      const a = await sense(h, { ...ALL_ON, perch });
      expect(a.perch, `perch ${perch}`).toBeNull();
    }
    expect(h.proc.exitCode).toBeNull();
    expect((await sense(h, ALL_ON)).mic).toBe(false);
  });

  it('hears a tone within a second and a recording stream as a call', async () => {
    const h = await start();
    // Nothing plays: the meter is open on the sink's monitor and reads silence.
    expect((await sense(h, ALL_ON)).audio).toBe(0);
    await waitFor('the meter', async () => (await sound.streamPids('source-outputs')).includes(h.proc.pid!), 10_000);
    expect((await sense(h, ALL_ON)).audio).toBe(0);
    expect((await sense(h, ALL_ON)).mic).toBe(false);

    // Timed from the moment the tone's stream exists on the server.
    await sound.warmUp();
    const player = sound.play(sound.tone('tone.wav', { seconds: 30, amplitude: 0.5 }));
    await waitFor('the tone playing', async () => (await sound.streamPids('sink-inputs')).includes(player.pid!), 10_000);
    const t0 = performance.now();
    await waitFor('the tone', async () => ((await sense(h, ALL_ON)).audio ?? 0) > 0.1, 1000);
    expect(performance.now() - t0).toBeLessThan(1000);
    const loud = (await sense(h, ALL_ON)).audio!;
    expect(loud).toBeGreaterThan(0.4);
    expect(loud).toBeLessThanOrEqual(0.55);
    player.kill();
    await waitFor('silence again', async () => (await sense(h, ALL_ON)).audio === 0, 10_000);

    // A new default playback device: the meter moves to it.
    await sound.switchToNewSink('pomu_test_headphones');
    await sound.warmUp('pomu_test_headphones');
    const second = sound.play(sound.tone('tone2.wav', { seconds: 30, amplitude: 0.3 }), 'pomu_test_headphones');
    await waitFor('the tone on the new device', async () => ((await sense(h, ALL_ON)).audio ?? 0) > 0.2, 10_000);
    second.kill();

    // The microphone answer is kept 3 s, so a new stream shows within about that.
    const recorder = sound.record();
    await waitFor('the call', async () => (await sense(h, ALL_ON)).mic, 6000);
    recorder.kill();
    await waitFor('the call over', async () => !(await sense(h, ALL_ON)).mic, 6000);
  });

  it('refuses a missing boolean and a text perch', async () => {
    const h = await start();
    const { calls: _, ...noCalls } = ALL_ON;
    expect(await h.invoke('main', 'sense', noCalls)).toEqual({
      ok: false,
      error: 'The command "sense" is missing its argument "calls" (true or false).',
    });
    expect((await h.invoke('main', 'sense', { ...ALL_ON, perch: '12' })).error).toMatch(/"perch"/);
    expect((await h.invoke('main', 'sense', { ...ALL_ON, music: 1 })).error).toMatch(/"music"/);
  });

  it('with every flag off answers the all-off object and asks neither the X server nor the sound server', async () => {
    // A page with its senses off never calls `sense` itself.
    const home = newProfile();
    const first = await start(home);
    await first.evaluate(
      'main',
      `localStorage.setItem('nibbo.cfg', JSON.stringify({ senses: { music: false, dance: false, calls: false,
         windows: false, fullscreen: false, battery: false, clock: false } }));
       return 1;`,
    );
    expect(await first.quit(0)).toBe(0);

    const h = await start(home);
    const pid = h.proc.pid!;
    await new Promise((r) => setTimeout(r, 500));
    const before = xConnections(pid);
    expect(before).toBeGreaterThan(0);
    for (let i = 0; i < 5; i++) {
      expect(await sense(h, { ...ALL_OFF, perch: 12345 })).toEqual({ audio: 0, full: false, fg: null, perch: null, mic: false });
    }
    expect(xConnections(pid)).toBe(before);
    expect(await sound.clientPids()).not.toContain(pid);

    // The same checks see the senses' own connections once a sense is on.
    await sense(h, { ...ALL_OFF, windows: true });
    expect(xConnections(pid)).toBe(before + 1);
    await sense(h, { ...ALL_OFF, music: true });
    await waitFor('the sound client', async () => (await sound.clientPids()).includes(pid), 10_000);
  });

  it('reads the caret of the window in front where an accessibility bus runs', async () => {
    const bus = await startTypingBus(desktop);
    try {
      // A text entry in a GTK window, with GTK's accessibility bridge on.
      const { xid } = await bus.openEntry('pomu-typing', 200, 150, 400, 120);
      await activate(xid);

      const h = await testDesktop.start(newProfile(), undefined, { ...sound.env, ...bus.env });
      await h.mapped();
      await waitFor('the entry in front', async () => (await sense(h, ALL_ON)).fg?.id === xid);
      const typed = await waitFor(
        'the caret',
        async () => {
          desktop.xdotool('type', '--delay', '20', 'hi');
          const a = await sense(h, ALL_ON);
          return a.fg?.caret ? a : undefined;
        },
        15_000,
      );
      const { caret, l, t, r, b } = typed.fg!;
      expect(caret![0]).toBeGreaterThan(l);
      expect(caret![0]).toBeLessThan(r);
      expect(caret![1]).toBeGreaterThan(t);
      expect(caret![1]).toBeLessThanOrEqual(b);
      // The perch never carries one.
      expect((await sense(h, { ...ALL_ON, perch: xid })).perch).not.toHaveProperty('caret');
    } finally {
      bus.stop();
    }
  });
});
