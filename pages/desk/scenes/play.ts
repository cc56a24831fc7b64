// How often the play, trick and rare scenes come up: the scene module the
// life scheduler asks to adjust its weights before each choice.
import type { PetContext, SceneContext } from '../behaviour/types';
import type { SceneModule } from '../life/life';

/** Weights of the play and rare scenes for the moment; the scenes not listed are left alone. */
export function weighPlay(c: PetContext, w: Record<string, number>): void {
  const mode = c.mode();
  if (mode === 'focus') return;
  const hour = c.hour();
  const day = hour >= 9 && hour < 20;
  w.ball = day ? 0.12 : 0;
  w.hide = day ? 0.08 : 0;
  w.lid = day ? 0.06 : 0;
  w.bubblepoke = mode === '' ? 0.05 : 0;
  w.star = c.mem.rare('star', 20) && (hour >= 19 || hour < 5) ? 0.006 : 0;
  w.leaf = c.mem.rare('leaf', 25) ? 0.003 : 0;
  w.coin = c.mem.rare('coin', 20) ? 0.004 : 0;
  w.remember = c.mem.favouriteGift() !== null && c.mem.rare('remember', 4) ? 0.15 : 0;
  const wx = c.weather()?.w;
  w.umbrella = wx === 'rain' || wx === 'storm' ? 0.6 : 0;
}

/** The play module: weights only; its scenes are in the everyday table. */
export const PLAY_SCENES: SceneModule<SceneContext, PetContext> = {
  weigh: weighPlay,
};
