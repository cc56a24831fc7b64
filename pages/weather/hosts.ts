// Where the two Open-Meteo services live. Release builds use the public
// services; a page build may point them elsewhere (a local stand-in) through
// VITE_WEATHER_FORECAST_ORIGIN and VITE_WEATHER_GEOCODING_ORIGIN, and only to
// an https origin or a loopback http one.

export interface WeatherHosts {
  /** Origin of the forecast service ("/v1/forecast"). */
  forecast: string;
  /** Origin of the geocoding service ("/v1/search"). */
  geocoding: string;
}

export const RELEASE_WEATHER_HOSTS: Readonly<WeatherHosts> = {
  forecast: 'https://api.open-meteo.com',
  geocoding: 'https://geocoding-api.open-meteo.com',
};

/** The origin of `value` when it is https, or http on a loopback address; otherwise null. */
export function acceptableOrigin(value: unknown): string | null {
  if (typeof value !== 'string' || value === '') return null;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return null;
  }
  if (url.protocol === 'https:') return url.origin;
  const loopback = url.hostname === '127.0.0.1' || url.hostname === 'localhost' || url.hostname === '[::1]';
  return url.protocol === 'http:' && loopback ? url.origin : null;
}

function buildSetting(name: string): string | undefined {
  const env = (import.meta as { env?: Record<string, string | undefined> }).env;
  return env?.[name];
}

/** The hosts of this build. */
export const WEATHER_HOSTS: Readonly<WeatherHosts> = {
  forecast: acceptableOrigin(buildSetting('VITE_WEATHER_FORECAST_ORIGIN')) ?? RELEASE_WEATHER_HOSTS.forecast,
  geocoding: acceptableOrigin(buildSetting('VITE_WEATHER_GEOCODING_ORIGIN')) ?? RELEASE_WEATHER_HOSTS.geocoding,
};
