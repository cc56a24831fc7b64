/** What the frame-rate policy reads of the pet configuration. */
export interface FrameRateConfig {
  fps: { awake: number; asleep: number };
  lite: boolean;
}

/** What the frame-rate policy reads of the live pet state. */
export interface FrameRateState {
  act: string;
  pocket: boolean;
  far: boolean;
}

/** Per-frame facts the pet window works out before choosing a rate. */
export interface FrameRateFlags {
  /** Held or falling. */
  dragging: boolean;
  /** The renderer is emulated or simplified. */
  slow: boolean;
  /** Nothing animated this frame. */
  calm: boolean;
  /** Calm, left alone, idle or asleep with nothing on the face screen. */
  settled: boolean;
  /** Sitting at its corner typing along with the owner. */
  typing: boolean;
}

/**
 * Frames per second for the pet window. The pet idles on the desktop all day,
 * so every quiet state drops to a handful of frames; only a pet in the hand
 * or in motion gets the configured rate.
 */
export function frameRate(cfg: FrameRateConfig, state: FrameRateState, flags: FrameRateFlags): number {
  const A = cfg.fps.awake;
  const Z = cfg.fps.asleep;
  const lite = cfg.lite;
  const { pocket, far } = state;
  if (flags.dragging) return Math.min(A, flags.slow ? 20 : lite ? 24 : A);
  if (state.act === 'sleep') return Math.min(Z, lite || pocket ? 5 : 6);
  if (flags.typing) return Math.min(A, 8);
  if (flags.calm && flags.settled) return Math.min(A, lite || pocket ? 5 : flags.slow || far ? 6 : 8);
  if (flags.calm) return Math.min(A, lite || far || pocket ? 8 : 12);
  return Math.min(A, lite ? 18 : flags.slow ? 20 : A);
}
