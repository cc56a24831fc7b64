import type { PoseRecord } from '../rig/poseRecord';

/**
 * Reduced-motion damping of a frame's pose, in place: no spinning, flicking
 * or squashing, and the rest softened. Gaze attention and the arms stay.
 */
export function calmPose(p: PoseRecord): PoseRecord {
  p.spin = 0;
  p.flick = 0;
  p.squish = 0;
  p.sway *= 0.22;
  p.bounce *= 0.15;
  p.yaw *= 0.5;
  p.roll *= 0.5;
  p.pitch *= 0.6;
  p.stamp *= 0.35;
  p.ears *= 0.5;
  return p;
}
