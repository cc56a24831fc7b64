// The pet's 3D body and everything it carries: the page folders import the
// rig, its face screen and its expressions from here only.
export { buildRig, type Pet, type RigFace, type RigFaceMaker, type RigFx, type RigFxMaker, type RigFxParts, type RigOptions } from './rig';
export { rebuildKey } from './rebuildKey';
export { applyLights } from './lights';
export { deskCamera } from './deskCamera';
export { TouchZones } from './touchZones';
export { ACCESSORY_NAMES } from './accessories';
export { PROP_NAMES } from './propBuilders';
export { GIFT_PROPS } from './props';
export { Prop } from './prop';
export type { RigConfig, RigColors, RigLook, CanvasFactory } from './rigKit';
export type { RigBody, RigArm, RigEar } from './rigBody';
export type { RigPoseInput } from './rigPose';
export type { JarModel, JarPiece, JarShape } from './jar';
export { newPose, NEUTRAL_POSE, type PoseRecord, type PoseJoin } from './poseRecord';
export { faceTexture, type Face } from './faceTexture';
export { GESTURES, SCENE_ONLY_CLIPS, type GestureClip } from './clips';
export { ClipPlayer, type HopState } from './clipsPlayer';
export { calmPose } from './expressionsCalm';
export { blink, newBlinkState, type BlinkState } from './expressionsBlink';
export { expressionsMoodPose, type MoodPose } from './expressionsMoodPose';
export { ExpressionsPose, type PoseFrame, type PosablePet } from './expressionsPose';
export { expressionsFx } from './expressionsFx';
export { expressionsDev, expressionsDevOptions, type ExpressionsDevOptions } from './expressionsDev';
export { SymbolPool, type SymbolOptions } from './symbols';
export { symbolTexture } from './symbolsTexture';
export { moodBadgeTexture } from './badgesTexture';
export { FACE_SCREENS, type FaceJarData } from './faceScreens';
