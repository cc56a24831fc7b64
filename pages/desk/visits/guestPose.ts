// DOM-free. The visiting pet's pose each frame, from its record: a wave as it
// arrives, the dance and self-hug clips, the hug's press toward the pet, its
// facing, sitting and turning, its head turned toward the pet, the walking
// bob and its breathing, through the same pose rules as the pet's own.
import { ClipPlayer, createPoseFrame, NEUTRAL_POSE, newPoseInput, newPoseMotion, posePet, calmPose, clipMood, type PoseFrame, type PoseJoin } from '../../pet3d';
import type { RandomSource } from '../../shared';
import type { Visitor } from './visitor';

/** Height of the hands meeting in a hug, above the pets' feet (world units). */
export const HUG_HEIGHT = 1.28;

/** Where the two pets' hands meet: halfway between them, for the paw on the other's side. */
export function hugJoin(side: number, distance: number, press: number, out: PoseJoin): PoseJoin {
  out.side = side;
  out.span = distance / 2;
  out.y = HUG_HEIGHT;
  out.press = press;
  return out;
}

export class GuestPoser {
  readonly frame: PoseFrame = createPoseFrame();
  private readonly motion = newPoseMotion();
  private readonly input = newPoseInput();
  private readonly clips = new ClipPlayer();
  private readonly join: PoseJoin = { side: 0, span: 0, y: 0, press: 0 };

  constructor(private readonly random: RandomSource) {
    // Its chest lights beat together with the host's.
    this.frame.duet = true;
  }

  /** Starts a clip ("wave", "dance", "selfhug"); the record follows it until it ends. */
  play(name: string): void {
    this.clips.play(name, this.motion);
  }

  /** Fills the frame for this visitor; `distance` is how far it stands from the pet; `emit` sends a clip's symbol. */
  pose(v: Visitor, distance: number, dt: number, time: number, reduced: boolean, emit: (symbol: string) => void): PoseFrame {
    const rec = this.frame.rec;
    Object.assign(rec, NEUTRAL_POSE);
    // A dance goes on for as long as it dances.
    if (v.doing === 'dance' && !v.leaving && this.clips.playing === null) this.clips.play('dance', this.motion);
    this.clips.step(dt, rec, emit);
    const s = v.side;
    // The hug leans its head toward the pet.
    rec.roll += s * v.press * 0.1;
    rec.sway += s * v.press * 0.05;
    // Its head turns toward the pet, unless it watches the screen or walks off.
    if (v.doing !== 'watch' && !v.leaving) rec.yaw += -s * (0.48 + 0.14 * Math.sin(0.83 * time));
    if (reduced) calmPose(rec);
    rec.join = v.press > 0.01 ? hugJoin(-s, distance, v.press, this.join) : null;

    const walking = v.walkPh !== 0;
    const i = this.input;
    i.time = time;
    i.dt = dt;
    i.reduced = reduced;
    i.asleep = false;
    i.mood = clipMood(v.mood, rec);
    i.lookAtX = v.doing === 'watch' ? 0 : -0.55 * s;
    i.lookAtY = 0.05;
    i.gazeRate = 5;
    i.sit = v.sit;
    i.bob = walking ? Math.abs(Math.sin(v.walkPh)) * 0.05 : 0;
    i.facing = v.facing + v.turn;
    i.swayExtra = walking ? Math.sin(v.walkPh) * 0.07 : 0;
    i.armL = 0.3 + rec.armL;
    i.armR = 0.3 + rec.armR;
    i.fwdL = rec.fwdL;
    i.fwdR = rec.fwdR;
    i.stepL = 0;
    i.stepR = -rec.stamp;
    if (walking) {
      i.fwdL = 0.55 * Math.sin(v.walkPh);
      i.fwdR = -i.fwdL;
      i.stepL = -0.6 * Math.sin(v.walkPh);
      i.stepR = -i.stepL;
    }
    posePet(this.motion, rec, i, this.frame, this.random);
    return this.frame;
  }
}
