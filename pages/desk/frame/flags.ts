// How busy the pet is this frame, as the frame-rate policy wants to know it.
// Pure: the page gathers the facts from the live state and the placement.

export interface FrameFacts {
  /** The pet step reported that something still moves. */
  moving: boolean;
  /** Something besides the slow resting motions moved (see the behaviour's `restless`). */
  restless: boolean;
  held: boolean;
  falling: boolean;
  /** The cursor is over the pet's body. */
  over: boolean;
  /** Seconds left during which direct interaction has priority. */
  directT: number;
  menuOpen: boolean;
  visitor: boolean;
  /** The desk layout shrank the pet into its corner. */
  small: boolean;
  act: string;
  /** Name of the running scene, "" when none. */
  scene: string;
  /** The running scene wants the typing pose. */
  typingWanted: boolean;
  walking: boolean;
  quirk: boolean;
  /** Picture on the face screen, or null. */
  facePicture: string | null;
  /** Kind of the offer the pet holds up, or null. */
  offer: string | null;
  /** The offer is a sealed whisper (a message with a whisper tone). */
  sealedWhisper: boolean;
  reduced: boolean;
  /** Seconds since the cursor last moved. */
  still: number;
}

export interface FrameFlags {
  calm: boolean;
  quietEye: boolean;
  typing: boolean;
  settled: boolean;
  /**
   * Settled but for the eyes and the face: the body rests (idle or asleep,
   * left alone, no scene, walk or quirk) while a gaze glides or a blink runs.
   */
  resting: boolean;
  dragging: boolean;
}

/** The flags of a frame's facts, written into `out` when given (the frame loop reuses one record). */
export function frameFlags(f: FrameFacts, out?: FrameFlags): FrameFlags {
  const quietEye = !f.held && !f.falling && !f.over && !(f.directT > 0) && !f.menuOpen && !f.visitor;
  const idle = f.act === 'idle';
  const typing =
    quietEye &&
    f.small &&
    f.scene === 'work' &&
    f.typingWanted &&
    idle &&
    !f.walking &&
    !f.quirk &&
    f.facePicture === null &&
    f.offer === null;
  const asleepQuiet = f.act === 'sleep' && f.reduced && f.facePicture === null;
  const sealedWhisper = f.offer !== null && f.sealedWhisper && f.facePicture === 'mail';
  const idleQuiet = idle && f.still > 1 && ((f.offer === null && f.facePicture === null) || sealedWhisper);
  const stillBody = quietEye && f.scene === '' && !f.walking && !f.quirk;
  const resting = stillBody && (f.act === 'sleep' || idleQuiet);
  // At rest the slow motions (and the wandering eyes) are drawn on the rest
  // beat: for the frame rate they animate nothing.
  const calm = !f.moving || (resting && !f.restless);
  const settled = calm && stillBody && (asleepQuiet || idleQuiet);
  const r = out ?? { calm, quietEye, typing, settled, resting, dragging: false };
  r.calm = calm;
  r.quietEye = quietEye;
  r.typing = typing;
  r.settled = settled;
  r.resting = resting;
  r.dragging = f.held || f.falling;
  return r;
}
