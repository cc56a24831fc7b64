import type { RigConfig } from './kit';

/** What shapes the rig, from a configuration: its colours, look and lite mode, and reduced motion (the owner's or the system's). */
export function rigConfigOf(cfg: Pick<RigConfig, 'colors' | 'look' | 'lite'>, reduceMotion: boolean): RigConfig {
  return { colors: cfg.colors, look: cfg.look, lite: cfg.lite, reduceMotion };
}

/** The rig is rebuilt exactly when this text changes: only the fields of `rigConfigOf` shape it. */
export function rebuildKey(cfg: RigConfig): string {
  return JSON.stringify([cfg.colors, cfg.look, cfg.lite, cfg.reduceMotion]);
}
