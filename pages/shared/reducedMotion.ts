/** The media preference that, like the owner's setting, asks for less movement. */
export const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

type MatchMedia = (query: string) => { matches: boolean };

/** The system's reduced-motion preference as a live query (to read and to watch for changes), or null without one. */
export function reducedMotionQuery(matchMedia: ((query: string) => MediaQueryList) | undefined): MediaQueryList | null {
  try {
    return matchMedia?.(REDUCED_MOTION_QUERY) ?? null;
  } catch {
    return null;
  }
}

/** Reduced motion: the owner's `reduceMotion` setting or the system's preference. */
export function isReducedMotion(cfg: { reduceMotion: boolean }, matchMedia: MatchMedia | undefined = globalThis.matchMedia?.bind(globalThis)): boolean {
  if (cfg.reduceMotion) return true;
  try {
    return matchMedia?.(REDUCED_MOTION_QUERY).matches ?? false;
  } catch {
    return false;
  }
}
