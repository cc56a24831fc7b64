// The owner's place and the current weather there, from Open-Meteo. The
// editor looks a city up once and stores only the place; the pet page asks
// for the current conditions and keeps the reading in memory.
import { type StorageLike, STORAGE_KEYS, clamp, cleanLine, isPlainObject, loadJson, pageStorage, saveJson, toNumber } from '../shared';
import { WEATHER_HOSTS, type WeatherHosts } from './hosts';

export const WEATHER_KEY = STORAGE_KEYS.weather;
export const WEATHER_TIMEOUT_MS = 12000;

export const WEATHER_TYPE_CITY = 'Type a city first.';
export const WEATHER_UNREACHABLE = 'Could not reach the weather service. Are you online?';
export const WEATHER_REFUSED = 'The weather service said no.';
export const WEATHER_NO_CITY = 'No city by that name.';
export const WEATHER_ODD_REPLY = 'weather: odd reply';

export interface WeatherPlace {
  city: string;
  lat: number;
  lon: number;
}

export type WeatherCondition = 'clear' | 'cloud' | 'grey' | 'rain' | 'snow' | 'storm';

export interface WeatherReading {
  w: WeatherCondition;
  /** Degrees Celsius, −60 to 60. */
  c: number;
  day: boolean;
  /** Time of the reading, ms since 1970. */
  at: number;
}

/** How a request is made; tests point it at a local stand-in. */
export interface WeatherRequestOptions {
  hosts?: Partial<WeatherHosts>;
  timeoutMs?: number;
  fetch?: typeof fetch;
  now?: () => number;
}

/** `value` × 10 rounded (halves up) / 10, when it is a finite number (or number text) within ±limit; else null. */
export function roundCoordinate(value: unknown, limit: number): number | null {
  const n = toNumber(value);
  if (n === null || Math.abs(n) > limit) return null;
  const r = Math.round(n * 10) / 10;
  return r === 0 ? 0 : r;
}

/** The condition a WMO weather code stands for. */
export function weatherCondition(code: number): WeatherCondition {
  const c = Math.round(code);
  if (c <= 1) return 'clear';
  if (c === 2) return 'cloud';
  if (c === 3 || c === 45 || c === 48) return 'grey';
  if ((c >= 71 && c <= 77) || c === 85 || c === 86) return 'snow';
  if (c >= 95) return 'storm';
  if (c >= 51) return 'rain';
  return 'cloud';
}

/** The stored place, or null when weather is off or the record is unusable. */
export function readWeatherPlace(store: StorageLike | null = pageStorage()): WeatherPlace | null {
  const v = loadJson(WEATHER_KEY, null, store);
  if (!isPlainObject(v)) return null;
  const lat = roundCoordinate(v.lat, 90);
  const lon = roundCoordinate(v.lon, 180);
  if (lat === null || lon === null) return null;
  return { city: cleanLine(v.city, 60), lat, lon };
}

/** Stores the place, or null to turn weather off. */
export function saveWeatherPlace(place: WeatherPlace | null, store: StorageLike | null = pageStorage()): void {
  saveJson(WEATHER_KEY, place, store);
}

/** The caller's cancel signal combined with the time limit: whichever fires first. */
function requestSignal(signal: AbortSignal | undefined, timeoutMs: number): { signal: AbortSignal; done(): void } {
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(new DOMException('The weather request took too long.', 'TimeoutError')), timeoutMs);
  const cancel = () => ctl.abort(signal?.reason);
  if (signal?.aborted) cancel();
  else signal?.addEventListener('abort', cancel, { once: true });
  return {
    signal: ctl.signal,
    done() {
      clearTimeout(timer);
      signal?.removeEventListener('abort', cancel);
    },
  };
}

/** No cookies, no referrer, no cache, no redirects, and a time limit. */
async function weatherGet(url: string, signal: AbortSignal | undefined, options: WeatherRequestOptions): Promise<{ status: number; ok: boolean; text: string }> {
  const limit = requestSignal(signal, options.timeoutMs ?? WEATHER_TIMEOUT_MS);
  try {
    const res = await (options.fetch ?? fetch)(url, {
      method: 'GET',
      credentials: 'omit',
      referrerPolicy: 'no-referrer',
      cache: 'no-store',
      redirect: 'error',
      signal: limit.signal,
    });
    const text = res.ok ? await res.text() : '';
    return { status: res.status, ok: res.ok, text };
  } finally {
    limit.done();
  }
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/**
 * Looks a city up. Gives the place, or fails with a message for the owner
 * (cancelling counts as not reaching the service).
 */
export async function findCity(text: unknown, signal?: AbortSignal, options: WeatherRequestOptions = {}): Promise<WeatherPlace> {
  const name = cleanLine(text, 60).trim();
  if (!name) throw new Error(WEATHER_TYPE_CITY);
  const origin = options.hosts?.geocoding ?? WEATHER_HOSTS.geocoding;
  const query = new URLSearchParams({ name, count: '1', language: 'en', format: 'json' });
  let reply: { ok: boolean; text: string };
  try {
    reply = await weatherGet(`${origin}/v1/search?${query}`, signal, options);
  } catch {
    throw new Error(WEATHER_UNREACHABLE);
  }
  if (!reply.ok) throw new Error(WEATHER_REFUSED);
  const body = parseJson(reply.text);
  const results = isPlainObject(body) ? body.results : undefined;
  const first: unknown = Array.isArray(results) ? results[0] : undefined;
  const lat = isPlainObject(first) ? roundCoordinate(first.latitude, 90) : null;
  const lon = isPlainObject(first) ? roundCoordinate(first.longitude, 180) : null;
  if (!isPlainObject(first) || lat === null || lon === null) throw new Error(WEATHER_NO_CITY);
  const city = [cleanLine(first.name, 40), cleanLine(first.country, 30)].filter((s) => s !== '').join(', ');
  return { city, lat, lon };
}

/** The current weather at the place; fails with a short text (the pet page shows nothing). */
export async function fetchWeather(place: Pick<WeatherPlace, 'lat' | 'lon'>, signal?: AbortSignal, options: WeatherRequestOptions = {}): Promise<WeatherReading> {
  const origin = options.hosts?.forecast ?? WEATHER_HOSTS.forecast;
  const num = (n: number) => encodeURIComponent(String(n));
  const query = `latitude=${num(place.lat)}&longitude=${num(place.lon)}&current=temperature_2m,weather_code,is_day`;
  const reply = await weatherGet(`${origin}/v1/forecast?${query}`, signal, options);
  if (!reply.ok) throw new Error(`weather ${reply.status}`);
  const body = parseJson(reply.text);
  if (body === undefined) throw new Error(WEATHER_ODD_REPLY);
  const current = isPlainObject(body) && isPlainObject(body.current) ? body.current : {};
  const code = toNumber(current.weather_code);
  const t = toNumber(current.temperature_2m);
  if (code === null || t === null) throw new Error(WEATHER_ODD_REPLY);
  const c = Math.round(clamp(t, -60, 60));
  return { w: weatherCondition(Math.round(code)), c: c === 0 ? 0 : c, day: current.is_day === 1, at: (options.now ?? Date.now)() };
}

/**
 * City lookups where only the newest counts: each `find` cancels the one
 * before, and only a lookup that is still the newest when it succeeds stores
 * its place. A superseded lookup gives null, whatever became of it.
 */
export class CityLookup {
  private current: AbortController | null = null;

  constructor(
    private readonly store: StorageLike | null = pageStorage(),
    private readonly options: WeatherRequestOptions = {},
  ) {}

  async find(text: unknown): Promise<WeatherPlace | null> {
    this.current?.abort();
    const mine = new AbortController();
    this.current = mine;
    try {
      const place = await findCity(text, mine.signal, this.options);
      if (this.current !== mine) return null;
      saveWeatherPlace(place, this.store);
      return place;
    } catch (err) {
      if (this.current !== mine) return null;
      throw err;
    } finally {
      if (this.current === mine) this.current = null;
    }
  }

  /** Cancels a lookup in flight and turns weather off. */
  turnOff(): void {
    this.current?.abort();
    this.current = null;
    saveWeatherPlace(null, this.store);
  }
}
