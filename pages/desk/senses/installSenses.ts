// Puts the desk senses, quiet modes, the focus timer and the care breaks into
// a behaviour: their stages of the frame step, the dance, the weather the
// pet context reports, and the operations the menu and the page call.
import type { StorageLike } from '../../shared';
import type { WeatherPlace, WeatherReading } from '../../weather';
import type { Behaviour } from '../behaviour/types';
import { after } from '../pet/state';
import { createBatteryWatch, type BatterySource, type BatteryWatch } from './battery';
import { callsStage } from './calls';
import { careStage, workStage } from './careBreaks';
import { createFocusTimer, type FocusTimer } from './focus';
import { dancePose, musicStage } from './music';
import { createQuietModes, type QuietModes } from './quietModes';
import { defaultSeams, type SenseSeams } from './seams';
import { createWeatherWatch, type WeatherWatch } from './weatherWatch';

export interface SensesOptions {
  store: StorageLike | null;
  /** Replaces the stand-ins of the seams whose owners are installed. */
  seams?: Partial<SenseSeams>;
  /** The platform battery; none means no battery reactions. */
  battery?: BatterySource;
  /** The stored place and the forecast request; none means no weather. */
  weather?: {
    readPlace(): WeatherPlace | null;
    fetch(place: WeatherPlace, signal: AbortSignal): Promise<WeatherReading>;
  };
}

export interface DeskSenses extends QuietModes {
  readonly seams: SenseSeams;
  readonly focus: FocusTimer;
  readonly weather: WeatherWatch;
  readonly battery: BatteryWatch;
  startFocus(): void;
  stopFocus(): void;
  /** Follows the configuration's battery switch (again after it changed). */
  watchBattery(): void;
  /** The stored weather place changed in another window. */
  placeChanged(): void;
}

export function installSenses(b: Behaviour, options: SensesOptions): DeskSenses {
  const S = b.state;
  const seams: SenseSeams = { ...defaultSeams(b), ...options.seams };
  const focus = createFocusTimer(b, seams, options.store);
  const modes = createQuietModes(b, seams, options.store);
  const w = options.weather;
  const weather = createWeatherWatch({
    readPlace: () => w?.readPlace() ?? null,
    fetch: (place, signal) => (w ? w.fetch(place, signal) : Promise.reject(new Error('no weather'))),
    changed() {
      S.wearIn = 0;
      seams.wake();
    },
  });
  const battery = createBatteryWatch(
    options.battery ?? (() => null),
    { get: () => S.lowBat, set: (v) => void (S.lowBat = v) },
    (event) => {
      if (event === 'lowBattery') {
        after(S, 1, () => {
          b.ctx.fire('lowBattery', true);
          b.ctx.show('battery', 4);
        });
      } else b.ctx.fire('plugIn', true);
      seams.wake();
    },
  );

  b.hooks.calls = (bb) => callsStage(bb, seams);
  b.hooks.music = (bb, dt, time) => musicStage(bb, dt, time);
  b.hooks.work = (bb, dt) => workStage(bb, dt);
  b.hooks.focus = () => focus.tick();
  b.hooks.care = (bb, dt) => careStage(bb, dt);
  b.hooks.weather = (bb, dt) => weather.tick(bb.state, dt);
  b.hooks.focusHover = (_bb, dt) => focus.hover(dt);
  b.dance = (rec, dt, time) => dancePose(b, rec, dt, time);
  b.ctx.weather = () => S.wx;
  b.ctx.grey = () => S.wx !== null && S.wx.w === 'grey';

  return {
    ...modes,
    seams,
    focus,
    weather,
    battery,
    startFocus: () => focus.start(),
    stopFocus: () => focus.stop(),
    watchBattery: () => battery.restart(b.cfg().senses.battery),
    placeChanged() {
      weather.placeChanged(S);
      seams.wake();
    },
  };
}
