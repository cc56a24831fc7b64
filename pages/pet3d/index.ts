// The pet's 3D body and everything it carries: the page folders import the
// rig, its face screen and its expressions from here only.
export { buildRig, type Pet, type RigFace, type RigFaceMaker, type RigFx, type RigFxMaker, type RigFxParts, type RigOptions } from './rig';
export { rebuildKey, rigConfigOf } from './rig/rebuildKey';
export { RigHolder, type RigStage } from './rigHolder';
export { applyLights } from './rig/lights';
export { deskCamera } from './rig/deskCamera';
export { TouchZones } from './rig/touchZones';
export { ACCESSORY_NAMES } from './props/accessories';
export { PROP_NAMES } from './props/builders';
export { GIFT_PROPS } from './props/props';
export { outfitFor, hatOfDay, type OutfitConfig, type OutfitState } from './props/outfit';
export { Prop } from './props/prop';
export type { RigConfig, CanvasFactory } from './rig/kit';
export type { RigBody, RigArm, RigEar } from './rig/body';
export type { RigPoseInput } from './rig/pose';
export type { JarModel, JarPiece, JarShape } from './props/jar';
export { newPose, NEUTRAL_POSE, type PoseRecord, type PoseJoin } from './rig/poseRecord';
export { faceTexture, type Face } from './face/texture';
export { faceScreenJudge } from './face/onScreen';
export { GESTURES, SCENE_ONLY_CLIPS, type GestureClip } from './expressions/clips';
export { ClipPlayer, clipFrame, type ClipFrame, type HopState } from './expressions/clipsPlayer';
export { calmPose } from './expressions/calm';
export { blink, newBlinkState, type BlinkState } from './expressions/blink';
export { expressionsMoodPose, type MoodPose } from './expressions/moodPose';
export { ExpressionsPose, type ExpressionsInput } from './expressions/pose';
export {
  applyPoseFrame,
  clipMood,
  createPoseFrame,
  hopTakeOff,
  newPoseInput,
  newPoseMotion,
  posePet,
  type PosablePet,
  type PoseFrame,
  type PoseInput,
  type PoseMotion,
} from './expressions/posePipeline';
export { expressionsFx } from './expressions/fx';
export { expressionsDev, expressionsDevOptions, type ExpressionsDevOptions } from './expressions/dev';
export { SymbolPool, type SymbolOptions } from './expressions/symbols';
export { symbolTexture } from './expressions/symbolsTexture';
export { moodBadgeTexture } from './expressions/badgesTexture';
export { FACE_SCREENS, type FaceJarData } from './face/screens';
export { rigDev, rigDevOptions, type RigDevOptions } from './rigDev';
