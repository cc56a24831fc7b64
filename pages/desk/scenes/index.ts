import type { SceneContext } from '../behaviour/types';
import type { Scene } from '../life/life';
import { ball } from './ball';
import { busy } from './busy';
import { butterfly } from './butterfly';
import { come, fidget, home } from './everyday';
import { explore } from './explore';
import { jar } from './jar';
import { leaf } from './leaf';
import { love } from './love';
import { nap } from './nap';
import { peekaboo } from './peekaboo';
import { coin, remember, star, umbrella } from './rare';
import { screen } from './screen';
import { brushed, cooldown, sulk } from './sulk';
import { bubblepoke, hide, lid } from './tricks';
import { watch } from './watch';
import { zoomies } from './zoomies';

export { memoryJarCounts } from './jar';
export { leafToday } from './leaf';
export { PLAY_SCENES, weighPlay } from './play';
export { petsToMakeUp } from './sulk';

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
  sulk,
  brushed,
  cooldown,
  hide,
  lid,
  bubblepoke,
  star,
  coin,
  remember,
  umbrella,
  butterfly,
  ball,
  jar,
  leaf,
});
