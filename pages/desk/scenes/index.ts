import type { SceneContext } from '../behaviourTypes';
import type { Scene } from '../life';
import { busy } from './busy';
import { come, fidget, home } from './everyday';
import { explore } from './explore';
import { love } from './love';
import { nap } from './nap';
import { peekaboo } from './peekaboo';
import { screen } from './screen';
import { watch } from './watch';
import { zoomies } from './zoomies';

/**
 * The everyday scenes the pet plays on its own. Feature modules may bring
 * their own versions of these (props, lines, games); theirs replace these.
 */
export const LIFE_SCENES: Readonly<Record<string, Scene<SceneContext>>> = Object.freeze({
  fidget,
  explore,
  come,
  love,
  peekaboo,
  busy,
  watch,
  nap,
  zoomies,
  screen,
  home,
});
