import type { SceneContext } from '../behaviour/types';

/** Waits until no quirk plays and the pet is not walking. */
export const calm = (sc: SceneContext) => () => sc.state.quirk === null && sc.state.walk === 0;
