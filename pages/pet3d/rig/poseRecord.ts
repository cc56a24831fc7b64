/** Where a paw is held by a partner's hand (the visiting pet holds hands). */
export interface PoseJoin {
  /** -1 for the paw on the screen's left, +1 for the right. */
  side: number;
  span: number;
  y: number;
  /** 0 leaves the paw alone, 1 puts it right on the hand. */
  press: number;
}

/**
 * One frame's pose: made fresh every frame, filled by the running gesture
 * clip and the page, then handed to the rig's `pose`.
 *
 * Clips write the expressive fields relative to neutral (for example `armL`
 * is a raise added to the resting raise of 0.3). The page then turns the
 * record into the rig's input: it writes the damped absolute arm raises into
 * `armL` / `armR`, sets `stepR` from `stamp`, adds the mood's ear and tail
 * offsets, and fills `wag`, `curl`, `sit` and `lie`.
 */
export interface PoseRecord {
  /** Head turn, nod and tilt (radians). */
  yaw: number;
  pitch: number;
  roll: number;
  /** Arm raise (added to the resting raise of 0.3 by the page). */
  armL: number;
  armR: number;
  /** Arm forward swing. */
  fwdL: number;
  fwdR: number;
  /** Body roll about z. */
  sway: number;
  /** Body lift. */
  bounce: number;
  /** Body turn about y. */
  spin: number;
  /** Foot stamp. */
  stamp: number;
  /** How much the head follows the gaze target; 0 ignores it. */
  attn: number;
  /** A mood the running clip suggests. */
  mood: string | null;
  /** Hands together. */
  clasp: number;
  /** Paw on cheek. */
  cheekL: number;
  cheekR: number;
  /** Drinking. */
  sip: number;
  /** Ear flick. */
  flick: number;
  /** Ears back (positive folds them back and outwards). */
  ears: number;
  tailLift: number;
  /** Extra vertical squash. */
  squish: number;
  /** Paw over eye. */
  coverL: number;
  coverR: number;
  /** Raised flat hand. */
  palm: number;

  // Filled by the page just before the rig reads the record.
  sit: number;
  lie: number;
  stepL: number;
  stepR: number;
  wag: number;
  curl: number;
  join: PoseJoin | null;
}

/** A pose record holding the neutral values. */
export function newPose(): PoseRecord {
  return {
    yaw: 0,
    pitch: 0,
    roll: 0,
    armL: 0,
    armR: 0,
    fwdL: 0,
    fwdR: 0,
    sway: 0,
    bounce: 0,
    spin: 0,
    stamp: 0,
    attn: 1,
    mood: null,
    clasp: 0,
    cheekL: 0,
    cheekR: 0,
    sip: 0,
    flick: 0,
    ears: 0,
    tailLift: 0,
    squish: 0,
    coverL: 0,
    coverR: 0,
    palm: 0,
    sit: 0,
    lie: 0,
    stepL: 0,
    stepR: 0,
    wag: 0,
    curl: 0,
    join: null,
  };
}

/** The neutral record, frozen; copy it with `newPose` rather than mutating. */
export const NEUTRAL_POSE: Readonly<PoseRecord> = Object.freeze(newPose());
