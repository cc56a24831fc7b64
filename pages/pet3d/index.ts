// The pet's 3D body and everything it carries: the page folders import the
// rig, its face screen and its expressions from here only.
export { buildRig, type Pet, type RigFace, type RigFaceMaker, type RigFx, type RigFxMaker, type RigFxParts, type RigOptions } from './rig';
export { rebuildKey, rigConfigOf } from './rig/rebuildKey';
export { RigHolder, type RigStage } from './rigHolder';
export { applyLights } from './rig/lights';
export { deskCamera } from './rig/deskCamera';
export { TouchZones } from './rig/touchZones';
export { ACCESSORY_NAMES } from './props/accessories';
export { PROP_NAMES } from './props/propBuilders';
export { GIFT_PROPS } from './props/props';
export { outfitFor, hatOfDay, type OutfitConfig, type OutfitState } from './props/outfit';
export { Prop } from './props/prop';
export type { RigConfig, CanvasFactory } from './rig/rigKit';
export type { RigBody, RigArm, RigEar } from './rig/rigBody';
export type { RigPoseInput } from './rig/rigPose';
export type { JarModel, JarPiece, JarShape } from './props/jar';
export { newPose, NEUTRAL_POSE, type PoseRecord, type PoseJoin } from './rig/poseRecord';
export { faceTexture, type Face } from './face/faceTexture';
export { faceScreenJudge } from './face/faceOnScreen';
export { GESTURES, SCENE_ONLY_CLIPS, type GestureClip } from './expressions/clips';
export { ClipPlayer, clipFrame, type ClipFrame, type HopState } from './expressions/clipsPlayer';
export { calmPose } from './expressions/expressionsCalm';
export { blink, newBlinkState, type BlinkState } from './expressions/expressionsBlink';
export { expressionsMoodPose, type MoodPose } from './expressions/expressionsMoodPose';
export { ExpressionsPose, type ExpressionsInput } from './expressions/expressionsPose';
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
export { expressionsFx } from './expressions/expressionsFx';
export { expressionsDev, expressionsDevOptions, type ExpressionsDevOptions } from './expressions/expressionsDev';
export { SymbolPool, type SymbolOptions } from './expressions/symbols';
export { symbolTexture } from './expressions/symbolsTexture';
export { moodBadgeTexture } from './expressions/badgesTexture';
export { FACE_SCREENS, type FaceJarData } from './face/faceScreens';
export { rigDev, rigDevOptions, type RigDevOptions } from './rigDev';
