import type { SceneContext } from '../behaviour/types';
import type { SceneRun } from '../life/life';

export function* screen(sc: SceneContext): SceneRun {
  const { c } = sc;
  const hour = sc.hour();
  const wx = c.weather();
  let pic = 'heart';
  if (sc.random() < 0.4) pic = 'clock';
  else if (wx && sc.random() < 0.65) pic = 'weather';
  else if ((hour >= 19 || hour < 6) && sc.random() < 0.8) pic = 'stars';
  // The weather screen draws a kind: the condition, or "night" for a clear night.
  const kind = wx ? (wx.w === 'clear' && !wx.day ? 'night' : wx.w) : undefined;
  c.show(pic, 3.5, pic === 'weather' ? kind : undefined);
  yield 3.5;
}
