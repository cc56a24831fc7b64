// A private PulseAudio server for one host test file or benchmark: a null
// sink (the default playback device, nothing reaches a speaker) and a null
// source standing in for a microphone, on a socket of its own. Programs find
// it through PULSE_SERVER in `env`.
import { type ChildProcess, execFile, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { waitFor } from './desktop';

const run = promisify(execFile);

export interface SoundServer {
  /** PULSE_SERVER for programs that should use this server. */
  env: NodeJS.ProcessEnv;
  sink: string;
  source: string;
  /** Plays a sound file on the default sink, or on `sink` (once; make it long enough). */
  play(file: string, sink?: string): ChildProcess;
  /** Adds another null sink and makes it the default playback device. */
  switchToNewSink(name: string): Promise<void>;
  /** Records from the stand-in microphone until stopped. */
  record(): ChildProcess;
  /** Process ids of the server's clients. */
  clientPids(): Promise<number[]>;
  /** Process ids behind the streams that play (`sink-inputs`) or record (`source-outputs`), corked or not. */
  streamPids(kind: 'sink-inputs' | 'source-outputs'): Promise<number[]>;
  /**
   * Plays a moment of silence to the end. A fresh null sink holds the first
   * stream it plays back by up to 2 s; after one it keeps to its readers' latency.
   */
  warmUp(sink?: string): Promise<void>;
  /** Writes a mono 16-bit sine tone as a WAV file; returns its path. */
  tone(name: string, options?: { hz?: number; seconds?: number; amplitude?: number }): string;
  stop(): Promise<void>;
}

async function stop(p: ChildProcess): Promise<void> {
  if (p.exitCode !== null || p.signalCode !== null) return;
  const gone = new Promise((r) => p.once('exit', r));
  p.kill('SIGTERM');
  const late = setTimeout(() => p.kill('SIGKILL'), 3000);
  await gone;
  clearTimeout(late);
}

export async function startSoundServer(): Promise<SoundServer> {
  const dir = mkdtempSync(join(tmpdir(), 'pomu-sound-'));
  const home = join(dir, 'home');
  mkdirSync(join(home, 'run'), { recursive: true, mode: 0o700 });
  const socket = join(dir, 'native');
  const sink = 'pomu_test_sink';
  const source = 'pomu_test_mic';
  const server = spawn(
    'pulseaudio',
    [
      '-n', // no default configuration: only the modules below
      '--daemonize=no',
      '--exit-idle-time=-1',
      '--use-pid-file=no',
      '--disable-shm=yes',
      '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
      '-L', `module-null-sink sink_name=${sink}`,
      '-L', `module-null-source source_name=${source}`,
    ],
    {
      env: { PATH: process.env.PATH, HOME: home, XDG_RUNTIME_DIR: join(home, 'run'), XDG_CONFIG_HOME: join(home, 'config') },
      stdio: 'ignore',
    },
  );
  const children: ChildProcess[] = [];
  const env: NodeJS.ProcessEnv = { ...process.env, PULSE_SERVER: `unix:${socket}` };
  const pactl = async (...args: string[]) => (await run('pactl', args, { env })).stdout;
  try {
    await waitFor('the sound server', async () => (await pactl('info')).includes(`Default Sink: ${sink}`), 10_000);
  } catch (err) {
    await stop(server);
    rmSync(dir, { recursive: true, force: true });
    throw err;
  }
  const child = (cmd: string, args: string[]) => {
    const c = spawn(cmd, args, { env, stdio: 'ignore' });
    children.push(c);
    return c;
  };
  const tone: SoundServer['tone'] = (name, { hz = 440, seconds = 3, amplitude = 0.5 } = {}) => {
    const rate = 44_100;
    const n = Math.round(rate * seconds);
    const data = Buffer.alloc(44 + n * 2);
    data.write('RIFF', 0);
    data.writeUInt32LE(36 + n * 2, 4);
    data.write('WAVEfmt ', 8);
    data.writeUInt32LE(16, 16);
    data.writeUInt16LE(1, 20); // PCM
    data.writeUInt16LE(1, 22); // mono
    data.writeUInt32LE(rate, 24);
    data.writeUInt32LE(rate * 2, 28);
    data.writeUInt16LE(2, 32);
    data.writeUInt16LE(16, 34);
    data.write('data', 36);
    data.writeUInt32LE(n * 2, 40);
    for (let i = 0; i < n; i++) {
      data.writeInt16LE(Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * amplitude * 32_767), 44 + i * 2);
    }
    const path = join(dir, name);
    writeFileSync(path, data);
    return path;
  };
  return {
    env: { PULSE_SERVER: `unix:${socket}` },
    sink,
    source,
    play: (file, on = sink) => child('paplay', ['-d', on, file]),
    async switchToNewSink(name) {
      await pactl('load-module', 'module-null-sink', `sink_name=${name}`);
      await pactl('set-default-sink', name);
    },
    record: () => child('parecord', ['-d', source, '--raw', '/dev/null']),
    async clientPids() {
      const out = await pactl('list', 'clients');
      return [...out.matchAll(/application\.process\.id = "(\d+)"/g)].map((m) => Number(m[1]));
    },
    async warmUp(on = sink) {
      const p = child('paplay', ['-d', on, tone('silence.wav', { seconds: 0.2, amplitude: 0 })]);
      await new Promise((r) => p.once('exit', r));
    },
    async streamPids(kind) {
      const out = await pactl('list', kind);
      return [...out.matchAll(/application\.process\.id = "(\d+)"/g)].map((m) => Number(m[1]));
    },
    tone,
    async stop() {
      for (const c of children.reverse()) await stop(c);
      await stop(server);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
