// The pet's chirps: short two-oscillator notes synthesised with Web Audio.

/** Each note: start frequency (Hz), end frequency (Hz), length (s). */
export type ChirpNote = readonly [number, number, number];

export const CHIRPS: Readonly<Record<string, readonly ChirpNote[]>> = {
  unseal: [
    [330, 330, 0.32],
    [494, 494, 0.24],
    [587, 587, 0.38],
    [659, 659, 0.62],
  ],
  dawn: [
    [440, 494, 0.32],
    [587, 587, 0.34],
    [740, 740, 0.23],
    [659, 659, 0.36],
    [880, 880, 0.8],
  ],
  poke: [[587, 880, 0.134]],
  happy: [
    [620, 740, 0.119],
    [860, 988, 0.175],
  ],
  pet: [
    [392, 440, 0.15],
    [440, 494, 0.18],
  ],
  cuddle: [
    [392, 440, 0.21],
    [554, 587, 0.29],
  ],
  five: [
    [587, 740, 0.11],
    [880, 1175, 0.21],
  ],
  land: [[300, 180, 0.12]],
  oof: [[420, 160, 0.26]],
  whee: [[500, 1100, 0.14]],
  note: [
    [784, 784, 0.12],
    [988, 988, 0.12],
    [1175, 1175, 0.24],
  ],
  wake: [[400, 720, 0.24]],
  sleep: [[620, 300, 0.42]],
  hello: [
    [660, 880, 0.1],
    [880, 660, 0.1],
    [660, 990, 0.18],
  ],
};

/** Pitch factors "pet" and "poke" cycle through on successive plays. */
const PITCH_CYCLE = [1, 1.12246, 1, 0.8909];
/** The least time between two chirps (s). */
export const CHIRP_GAP = 0.12;

/** The parts of Web Audio the chirps use (a recorder stands in for tests). */
export interface AudioParamLike {
  setValueAtTime(v: number, t: number): unknown;
  linearRampToValueAtTime(v: number, t: number): unknown;
  exponentialRampToValueAtTime(v: number, t: number): unknown;
}
export interface AudioNodeLike {
  connect(to: unknown): unknown;
}
export interface OscillatorLike extends AudioNodeLike {
  type: string;
  frequency: AudioParamLike;
  start(t: number): void;
  stop(t: number): void;
}
export interface GainLike extends AudioNodeLike {
  gain: AudioParamLike;
}
export interface AudioContextLike {
  readonly currentTime: number;
  readonly state: string;
  readonly destination: unknown;
  resume(): Promise<void>;
  suspend?(): Promise<void>;
  createOscillator(): OscillatorLike;
  createGain(): GainLike;
}

export interface ChirpDeps {
  /** Makes the one audio context on first use; null where there is no Web Audio. */
  context: () => AudioContextLike | null;
  /** Whether chirps may play now (muted, call, do-not-disturb, small, quiet…). */
  allowed: () => boolean;
  /** Volume 0..1. */
  volume: () => number;
  /** Seconds on a monotonic clock. */
  seconds: () => number;
  /** Runs `fn` after `ms` (the context is put to rest once a chirp has faded). */
  later?: (fn: () => void, ms: number) => void;
}

export interface Chirps {
  /** Plays a chirp when allowed; true when it played. */
  play(name: string): boolean;
}

export function createChirps(deps: ChirpDeps): Chirps {
  let ctx: AudioContextLike | null | undefined;
  let last = -Infinity;
  let turn = 0;
  // The audio context's own clock time when the last chirp has faded.
  let quietAt = 0;
  const later = deps.later ?? ((fn: () => void, ms: number) => void setTimeout(fn, ms));
  return {
    play(name) {
      const notes = CHIRPS[name];
      if (!notes || !deps.allowed()) return false;
      const volume = deps.volume();
      if (!(volume > 0)) return false;
      const t = deps.seconds();
      if (t - last < CHIRP_GAP) return false;
      try {
        if (ctx === undefined) ctx = deps.context();
        if (!ctx) return false;
        if (ctx.state === 'suspended') ctx.resume().catch(() => undefined);
        last = t;
        let pitch = 1;
        if (name === 'pet' || name === 'poke') pitch = PITCH_CYCLE[turn++ % PITCH_CYCLE.length]!;
        const peak = volume * (name === 'cuddle' || name === 'pet' ? 0.092 : 0.138);
        let start = ctx.currentTime + 0.01;
        let prev = 0;
        for (const [f0, f1, len] of notes) {
          start += 0.8 * prev;
          prev = len;
          for (const h of [1, 2]) {
            const osc = ctx.createOscillator();
            const gain = ctx.createGain();
            osc.type = 'sine';
            osc.frequency.setValueAtTime(f0 * pitch * h, start);
            osc.frequency.exponentialRampToValueAtTime(f1 * pitch * h, start + 0.65 * len);
            const g = h === 1 ? peak : peak * 0.115;
            const end = start + len / h + 0.07;
            gain.gain.setValueAtTime(0, start);
            gain.gain.linearRampToValueAtTime(g, start + 0.015);
            gain.gain.exponentialRampToValueAtTime(0.00001, end);
            osc.connect(gain);
            gain.connect(ctx.destination);
            osc.start(start);
            osc.stop(end + 0.02);
            quietAt = Math.max(quietAt, end + 0.02);
          }
        }
        // A running context keeps the engine's audio thread busy: rest it
        // once the last chirp has faded; the next chirp resumes it.
        const c = ctx;
        const rest = quietAt;
        later(() => {
          if (quietAt === rest && c.suspend) c.suspend().catch(() => undefined);
        }, Math.max(0, (rest - c.currentTime) * 1000) + 300);
        return true;
      } catch {
        // Audio failures are silent.
        return false;
      }
    },
  };
}
