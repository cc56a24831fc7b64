// DOM-free. The memory jar: moments counted once per id in "nibbo.jar", by day
// and in all, shared with the partner or the owner's alone, and the
// milestones they reach.
import type { StorageLike } from '../../shared';
import type { PartnerJar } from '../port';

export interface JarEnv {
  store: StorageLike | null;
  now: () => number;
}

export function createJar(_env: JarEnv): PartnerJar {
  return {
    jarCount() {},
    jarCounts: () => null,
    takeMilestone: () => null,
  };
}
