import { GESTURES, type GestureClip } from './clips';
import { calmPose } from './calm';
import type { PoseRecord } from '../rig/poseRecord';
import { hopTakeOff, type PoseMotion } from './posePipeline';

/** The hop and squash a clip may kick off. */
export type HopState = Pick<PoseMotion, 'hopY' | 'hopV' | 'squashVelocity'>;

/** What `clipFrame` found: the clip is over, runs on, or runs on and its symbol is due now. */
export type ClipFrame = 'over' | 'running' | 'emote';

/**
 * Poses `clip` at `elapsed` seconds into `p`, the one rule for every player of
 * clips (the preview's and the desk's quirks): nothing past its end, and its
 * symbol due once its moment has come and it was not `released` yet.
 */
export function clipFrame(clip: GestureClip, elapsed: number, released: boolean, p: PoseRecord): ClipFrame {
  const x = elapsed / clip.dur;
  if (x >= 1) return 'over';
  clip.pose(x, p);
  return clip.emote && !released && x >= (clip.emoteAt ?? 0) ? 'emote' : 'running';
}

/**
 * Plays one gesture clip at a time into each frame's pose record, releasing
 * the clip's symbol once when its moment comes.
 */
export class ClipPlayer {
  private clip: GestureClip | null = null;
  private clipName: string | null = null;
  private elapsed = 0;
  private released = false;

  /** The running clip's name, or null. */
  get playing(): string | null {
    return this.clipName;
  }

  /** Seconds into the running clip. */
  get time(): number {
    return this.elapsed;
  }

  /**
   * Starts a clip by name (replacing any running one); false for a name
   * without a clip. A clip with a hop launches the pet when it stands on the ground.
   */
  play(name: string, hop?: HopState): boolean {
    const clip = Object.hasOwn(GESTURES, name) ? GESTURES[name] : undefined;
    if (!clip) return false;
    this.clip = clip;
    this.clipName = name;
    this.elapsed = 0;
    this.released = false;
    if (clip.hop && hop) hopTakeOff(hop, clip.hop);
    return true;
  }

  stop(): void {
    this.clip = null;
    this.clipName = null;
  }

  /**
   * Advances the clip by dt and fills the frame's record. Returns whether a
   * clip is still running. `emit` releases the clip's symbol.
   */
  step(dt: number, p: PoseRecord, emit: (symbol: string) => void, reduced = false): boolean {
    const clip = this.clip;
    if (!clip) return false;
    this.elapsed += dt;
    const frame = clipFrame(clip, this.elapsed, this.released, p);
    if (frame === 'over') {
      this.stop();
      return false;
    }
    if (frame === 'emote') {
      this.released = true;
      emit(clip.emote!);
    }
    if (reduced) calmPose(p);
    return true;
  }
}
