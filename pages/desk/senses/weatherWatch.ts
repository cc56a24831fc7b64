// The weather countdown of the pet page: a first look 20 s after start, then
// every 3 hours while someone is at the computer. Only the newest request may
// set the reading; a change of place cancels the one in flight.
import type { WeatherPlace, WeatherReading } from '../../weather';
import type { PetState } from '../pet/state';

export const WEATHER_EVERY_S = 3 * 3600;
/** The owner is away after this long without a cursor move (s); look again this much later. */
export const WEATHER_AWAY_S = 600;
export const WEATHER_RETRY_S = 1800;
/** After the place changes, look again this soon (s). */
export const WEATHER_PLACE_S = 2;

export interface WeatherWatchDeps {
  readPlace(): WeatherPlace | null;
  fetch(place: WeatherPlace, signal: AbortSignal): Promise<WeatherReading>;
  /** A new reading arrived (the outfit is chosen again, the loop wakes). */
  changed(): void;
}

export interface WeatherWatch {
  /** Part of the frame step. */
  tick(S: PetState, dt: number): void;
  /** The stored place changed in another window. */
  placeChanged(S: PetState): void;
  /** A request is on its way. */
  readonly fetching: boolean;
}

export function createWeatherWatch(deps: WeatherWatchDeps): WeatherWatch {
  let gen = 0;
  let running: AbortController | null = null;

  const start = (S: PetState, place: WeatherPlace): void => {
    const mine = ++gen;
    const ctrl = new AbortController();
    running = ctrl;
    let ask: Promise<WeatherReading>;
    try {
      ask = deps.fetch(place, ctrl.signal);
    } catch (e) {
      ask = Promise.reject(e);
    }
    ask.then(
      (reading) => {
        if (mine !== gen) return;
        running = null;
        S.wx = reading;
        deps.changed();
      },
      () => {
        if (mine !== gen) return;
        running = null;
        if (!ctrl.signal.aborted) S.wxIn = WEATHER_RETRY_S;
      },
    );
  };

  return {
    tick(S, dt) {
      S.wxIn -= dt;
      if (S.wxIn > 0) return;
      S.wxIn = WEATHER_EVERY_S;
      const place = deps.readPlace();
      if (!place) {
        S.wx = null;
        return;
      }
      if (S.still > WEATHER_AWAY_S) {
        S.wxIn = WEATHER_AWAY_S;
        return;
      }
      start(S, place);
    },
    placeChanged(S) {
      gen++;
      running?.abort();
      running = null;
      S.wx = null;
      S.wxIn = WEATHER_PLACE_S;
    },
    get fetching() {
      return running !== null;
    },
  };
}
