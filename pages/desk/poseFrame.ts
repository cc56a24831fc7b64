import { newPose, type PoseRecord } from '../pet3d';

/**
 * Everything the rig is given for one frame. One frame object lives as long
 * as the behaviour and is rewritten in place, so a resting pet allocates
 * nothing per frame.
 */
export interface PoseFrame {
  /** The pose record for the rig's `pose`. */
  rec: PoseRecord;
  /** Head pivot rotation (x pitch, y yaw, z roll). */
  headX: number;
  headY: number;
  headZ: number;
  antennaZ: number;
  scaleXZ: number;
  scaleY: number;
  rigY: number;
  rigYaw: number;
  rigRoll: number;
  rootY: number;
  shadow: boolean;
  faceMood: string;
  eyeOpen: number;
  gazeX: number;
  gazeY: number;
  /** Animation time for the face; 0 freezes it. */
  faceTime: number;
  /** The picture on the face screen instead of the face (a dream, the clock, "mail"), or null. */
  picture: string | null;
  pictureArg: unknown;
  cushion: boolean;
  duet: boolean;
  lightBeat: number;
  lightPulse: number;
  lightDim: number;
  furious: boolean;
  /** Set by whoever applies the frame: the face still animates. */
  faceAnimates: boolean;
  /** Set by whoever applies the frame: floating symbols or props still move. */
  fxAlive: boolean;
}

export function createPoseFrame(): PoseFrame {
  return {
    rec: newPose(),
    headX: 0,
    headY: 0,
    headZ: 0,
    antennaZ: 0,
    scaleXZ: 1,
    scaleY: 1,
    rigY: 0,
    rigYaw: 0,
    rigRoll: 0,
    rootY: 0,
    shadow: true,
    faceMood: 'neutral',
    eyeOpen: 1,
    gazeX: 0,
    gazeY: 0,
    faceTime: 0,
    picture: null,
    pictureArg: undefined,
    cushion: false,
    duet: false,
    lightBeat: 0,
    lightPulse: 0,
    lightDim: 0,
    furious: false,
    faceAnimates: false,
    fxAlive: false,
  };
}
