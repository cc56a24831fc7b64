// DOM-free. The corner portal: a ring of light the pet sinks into (0.31 s)
// and rises from at the far corner (0.86 s). After each arrival a 2.4 s
// cooldown lets further moves happen without it.
import type { PassagePose } from '../behaviour/types';
import type { Side } from './sideChooser';

export const LEAVE_S = 0.31;
export const ARRIVE_S = 0.86;
export const PORTAL_COOLDOWN_S = 2.4;

export type PortalPhase = PassagePose['phase'];

/** The passage pose the pet's pose takes up, plus the ring's glint that only the portal's drawing uses. */
export interface PortalPose extends PassagePose {
  glint: number;
}

const smooth = (x: number) => {
  const t = Math.min(1, Math.max(0, x));
  return t * t * (3 - 2 * t);
};

export class Portal {
  phase: PortalPhase = 'none';
  side: Side = 'right';
  t = 0;
  cooldown = 0;

  stop(): void {
    this.phase = 'none';
    this.t = 0;
  }

  /**
   * One frame. `side`: the corner a move goes to, or null with no move
   * pending. Returns true while the caller must wait (leaving), false when
   * the move may happen now.
   */
  step(dt: number, side: Side | null, skipLeaving: boolean, allowed: boolean): boolean {
    this.cooldown = Math.max(0, this.cooldown - dt);
    if (this.phase !== 'none') this.t += dt;
    if (!allowed) {
      this.stop();
      return false;
    }
    if (side !== null) {
      if (this.cooldown > 0) {
        this.stop();
        return false;
      }
      if (!skipLeaving) {
        if (this.phase !== 'leaving' || this.side !== side) {
          this.phase = 'leaving';
          this.side = side;
          this.t = 0;
        }
        if (this.t < LEAVE_S) return true;
      }
      this.phase = 'arriving';
      this.side = side;
      this.t = 0;
      this.cooldown = PORTAL_COOLDOWN_S;
      return false;
    }
    if (this.phase === 'leaving') this.stop();
    else if (this.phase === 'arriving' && this.t > ARRIVE_S) this.stop();
    return false;
  }

  /** The pose added to the pet's, or null when the portal is not showing. */
  pose(): PortalPose | null {
    if (this.phase === 'none') return null;
    const dir = this.side === 'left' ? 1 : -1;
    if (this.phase === 'leaving') {
      const p = Math.min(1, this.t / LEAVE_S);
      return {
        ring: smooth(p / 0.4),
        drop: smooth((p - 0.26) / 0.74),
        stretch: -0.1 * Math.sin(2 * Math.PI * p),
        turn: -0.42 * dir * smooth(2 * p),
        reach: Math.sin(Math.PI * p),
        hop: 0,
        glint: 0,
        dir,
        phase: 'leaving',
        p,
      };
    }
    const p = Math.min(1, this.t / ARRIVE_S);
    const v = (p - 0.31) / 0.35;
    return {
      ring: 1 - smooth((p - 0.53) / 0.47),
      drop: 1 - smooth(p / 0.44),
      hop: 0.33 * Math.max(0, 4 * v * (1 - v)),
      stretch: 0.06 * Math.sin(Math.min(1, p / 0.6) * Math.PI) - 0.11 * smooth(Math.max(0, 1 - Math.abs(p - 0.67) / 0.1)),
      turn: 0.4 * dir * (1 - smooth(p)),
      reach: Math.sin(Math.PI * p),
      glint: smooth((p - 0.1) / 0.9),
      dir,
      phase: 'arriving',
      p,
    };
  }
}
