export { createRenderer, fallbackRenderer, SIMPLIFIED_LABEL, isEmulatedGpu } from './createRenderer';
export type { Renderer, RenderTier } from './renderer';
export { isSlowRenderer } from './renderer';
export { createFrameScheduler, FRAME_RETRY_MS } from './frameScheduler';
export type { FrameClock, FrameFunction, FrameScheduler, FrameSchedulerOptions } from './frameScheduler';
export { frameRate } from './frameRate';
export { createSceneChangeWatch, type SceneChangeWatch, type TextureJudge } from './sceneChange';
export type { FrameRateConfig, FrameRateFlags, FrameRateState } from './frameRate';
export { STILL_PICTURE } from './stillRenderer';
