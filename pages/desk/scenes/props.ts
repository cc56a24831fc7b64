import type { SceneContext, SceneProp } from '../behaviour/types';

/** A gaze target that stays put. */
export const at = (x: number, y: number) => () => ({ x, y });

/** The prop's handles, built on first request; null without a rig. */
export function prop(sc: SceneContext, name: string): SceneProp | null {
  return sc.c.pet()?.prop?.(name) ?? null;
}

export function showProp(sc: SceneContext, name: string, on: boolean): void {
  sc.c.pet()?.show?.(name, on);
}

/** Shows the laptop with its lid open, or shuts the lid (the laptop stays until put away). */
export function laptop(sc: SceneContext, open: boolean): void {
  if (open) showProp(sc, 'laptop', true);
  const p = prop(sc, 'laptop');
  if (p) p.shut = open ? 0 : 1;
}

/** +1 when the middle of the walking range lies to the pet's right, else −1. */
export function towardCentre(sc: SceneContext): number {
  const w = sc.placement.where();
  return (w.lo + w.hi) / 2 >= w.x ? 1 : -1;
}

/** Puts the sprout beside the pet on `side` and grows its bloom to `bloom` (0..1). */
export function sprout(sc: SceneContext, side: number, bloom: number): void {
  showProp(sc, 'sprout', true);
  const p = prop(sc, 'sprout');
  if (!p) return;
  p.position.x = 0.91 * side;
  p.bloom?.scale.setScalar(bloom);
}
