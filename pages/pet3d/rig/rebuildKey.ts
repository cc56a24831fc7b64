import type { RigConfig } from './rigKit';

/** The rig is rebuilt exactly when this text changes: only these four fields shape it. */
export function rebuildKey(cfg: RigConfig): string {
  return JSON.stringify([cfg.colors, cfg.look, cfg.lite, cfg.reduceMotion]);
}
