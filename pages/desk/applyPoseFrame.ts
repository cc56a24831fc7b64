// Puts one frame of the pet's synthesised pose on the rig: joints, head,
// body squash and sway, the face screen, the chest lights and the floating
// symbols. Reports back whether the face or the symbols still move, so the
// frame loop knows the pet is not calm yet.
import type { Pet } from '../pet3d';
import type { PoseFrame } from './poseSynth';

// The picture last put on each pet's face screen, so the screen is told only
// when it changes (telling it again would restart a dream's fade).
const shownArg = new WeakMap<Pet, unknown>();

export function applyPoseFrame(pet: Pet, f: PoseFrame, dt: number, time: number, reduced: boolean): void {
  pet.pose(f.rec);
  if (pet.face.showing !== f.picture || shownArg.get(pet) !== f.pictureArg) {
    pet.face.show(f.picture, f.pictureArg);
    shownArg.set(pet, f.pictureArg);
  }
  pet.headPivot.rotation.set(f.headX, f.headY, f.headZ);
  pet.antenna.rotation.z = f.antennaZ;
  pet.rig.scale.set(f.scaleXZ, f.scaleY, f.scaleXZ);
  pet.rig.position.y = f.rigY;
  pet.rig.rotation.set(0, f.rigYaw, f.rigRoll);
  pet.root.position.y = f.rootY;
  pet.shadow.visible = f.shadow;
  f.faceAnimates = pet.face.set(f.faceMood, f.eyeOpen, f.gazeX, f.gazeY, f.faceTime);
  pet.lights(time, {
    beat: f.lightBeat,
    pulse: f.lightPulse,
    dim: f.lightDim,
    duet: f.duet,
    furious: f.furious,
    cushion: f.cushion,
  });
  f.fxAlive = pet.tickFx(dt, reduced);
}
