import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { MemoryStorage, startOpenMeteoStandIn, type OpenMeteoStandIn } from '../../tests/support';
import {
  CityLookup, RELEASE_WEATHER_HOSTS, WEATHER_HOSTS, WEATHER_KEY, acceptableOrigin, fetchWeather, findCity, readWeatherPlace,
  roundCoordinate, saveWeatherPlace, weatherCondition, type WeatherRequestOptions,
} from './index';

let api: OpenMeteoStandIn;
let opts: WeatherRequestOptions;

beforeAll(async () => {
  api = await startOpenMeteoStandIn();
  opts = { hosts: { forecast: api.origin, geocoding: api.origin }, now: () => 1234 };
});
afterAll(() => api.close());
beforeEach(() => {
  api.reset();
  api.current = { temperature_2m: 7.4, weather_code: 3, is_day: 1 };
});

describe('weather codes and coordinates', () => {
  it.each([
    [0, 'clear'], [1, 'clear'], [-3, 'clear'], [2, 'cloud'], [3, 'grey'], [45, 'grey'], [48, 'grey'], [51, 'rain'], [66, 'rain'],
    [71, 'snow'], [77, 'snow'], [80, 'rain'], [85, 'snow'], [86, 'snow'], [95, 'storm'], [99, 'storm'], [10, 'cloud'], [50, 'cloud'],
    [2.4, 'cloud'], [44.6, 'grey'],
  ])('code %d is %s', (code, want) => {
    expect(weatherCondition(code)).toBe(want);
  });

  it.each<[unknown, number, number | null]>([
    [91, 90, null], ['13.08', 90, 13.1], [13.05, 90, 13.1], [-13.05, 90, -13], [-0.04, 90, 0], [180, 180, 180],
    ['abc', 180, null], ['', 90, null], ['  ', 90, null], [null, 90, null], [Infinity, 90, null], [true, 90, null], ['1e1', 90, 10],
  ])('roundCoordinate(%j, %d) is %j', (value, limit, want) => {
    expect(roundCoordinate(value, limit)).toBe(want);
  });
});

describe('stored place', () => {
  const with_ = (v: unknown) => new MemoryStorage({ [WEATHER_KEY]: JSON.stringify(v) });
  it.each<[string, unknown, unknown]>([
    ['a good place', { city: 'Berlin, Germany', lat: 52.5, lon: 13.4 }, { city: 'Berlin, Germany', lat: 52.5, lon: 13.4 }],
    ['latitude 91', { city: 'X', lat: 91, lon: 0 }, null],
    ['longitude not a number', { city: 'X', lat: 1, lon: 'east' }, null],
    ['latitude as text', { city: 'X', lat: '13.08', lon: 80.28 }, { city: 'X', lat: 13.1, lon: 80.3 }],
    ['long city with a tab', { city: 'a\tb' + 'c'.repeat(70), lat: 0, lon: 0 }, { city: 'a b' + 'c'.repeat(57), lat: 0, lon: 0 }],
    ['weather off', null, null],
    ['a list', [1, 2], null],
  ])('%s', (_name, stored, want) => {
    expect(readWeatherPlace(with_(stored))).toEqual(want);
  });

  it('saves and turns off, and survives broken storage', () => {
    const s = new MemoryStorage();
    saveWeatherPlace({ city: 'B', lat: 1, lon: 2 }, s);
    expect(readWeatherPlace(s)).toEqual({ city: 'B', lat: 1, lon: 2 });
    saveWeatherPlace(null, s);
    expect(s.getItem(WEATHER_KEY)).toBe('null');
    expect(readWeatherPlace(s)).toBeNull();
    const broken = new MemoryStorage({}, { failing: true });
    expect(() => saveWeatherPlace({ city: 'B', lat: 1, lon: 2 }, broken)).not.toThrow();
    expect(readWeatherPlace(broken)).toBeNull();
  });
});

describe('findCity', () => {
  it('looks the city up and rounds its place', async () => {
    expect(await findCity('  Madras\n', undefined, opts)).toEqual({ city: 'Chennai, India', lat: 13.1, lon: 80.3 });
    const req = api.requests.find((r) => r.path === '/v1/search');
    expect(req!.query).toEqual({ name: 'Madras', count: '1', language: 'en', format: 'json' });
    expect(req!.headers.cookie).toBeUndefined();
    expect(req!.headers.referer).toBeUndefined();
  });

  it('a result without a country gives just the name', async () => {
    expect(await findCity('nowhere island', undefined, opts)).toEqual({ city: 'Nowhere Island', lat: -0.4, lon: -180 });
  });

  it.each<[string, string, (() => void) | null, string]>([
    ['an empty field', '   ', null, 'Type a city first.'],
    ['an unknown city', 'Atlantis', null, 'No city by that name.'],
    ['an error status', 'Berlin', () => api.script('/v1/search', { status: 500, body: '{}' }), 'The weather service said no.'],
    ['an unreadable body', 'Berlin', () => api.script('/v1/search', { body: '<html>' }), 'No city by that name.'],
    ['a result without coordinates', 'Berlin', () => api.script('/v1/search', { body: '{"results":[{"name":"B","latitude":"x"}]}' }), 'No city by that name.'],
    ['a redirect', 'Berlin', () => api.script('/v1/search', { redirectTo: 'http://127.0.0.1:1/' }), 'Could not reach the weather service. Are you online?'],
  ])('fails on %s', async (_name, text, setup, message) => {
    setup?.();
    await expect(findCity(text, undefined, opts)).rejects.toThrow(message);
  });

  it('fails as unreachable when the service is down, slow or cancelled', async () => {
    await expect(findCity('Berlin', undefined, { hosts: { geocoding: 'http://127.0.0.1:1' } })).rejects.toThrow(
      'Could not reach the weather service. Are you online?',
    );
    api.script('/v1/search', { delayMs: 500 });
    await expect(findCity('Berlin', undefined, { ...opts, timeoutMs: 50 })).rejects.toThrow('Could not reach the weather service.');
    const ctl = new AbortController();
    api.script('/v1/search', { delayMs: 500 });
    const pending = findCity('Berlin', ctl.signal, opts);
    ctl.abort();
    await expect(pending).rejects.toThrow('Could not reach the weather service.');
    const done = new AbortController();
    done.abort();
    await expect(findCity('Berlin', done.signal, opts)).rejects.toThrow('Could not reach the weather service.');
  });
});

describe('fetchWeather', () => {
  it('asks for the current conditions and reads them', async () => {
    expect(await fetchWeather({ lat: 13.1, lon: -0.5 }, undefined, opts)).toEqual({ w: 'grey', c: 7, day: true, at: 1234 });
    const req = api.requests.find((r) => r.path === '/v1/forecast');
    expect(req!.query).toEqual({ latitude: '13.1', longitude: '-0.5', current: 'temperature_2m,weather_code,is_day' });
  });

  it.each<[unknown, number]>([[72.4, 60], [-0.4, 0], [2.5, 3], [-2.5, -2], ['-70', -60]])('temperature %j reads %d', async (t, c) => {
    api.current = { temperature_2m: t, weather_code: 0, is_day: 0 };
    const r = await fetchWeather({ lat: 80, lon: 0 }, undefined, opts);
    expect(r.c).toBe(c);
    expect(Object.is(r.c, -0)).toBe(false);
    expect(r.day).toBe(false);
  });

  it('takes only is_day exactly 1 as daylight and rounds the code', async () => {
    api.current = { temperature_2m: 1, weather_code: '94.6', is_day: true };
    expect(await fetchWeather({ lat: 0, lon: 0 }, undefined, opts)).toMatchObject({ w: 'storm', day: false });
  });

  it.each<[string, () => void, string]>([
    ['an error status', () => api.script('/v1/forecast', { status: 429, body: '{}' }), 'weather 429'],
    ['a body that is not JSON', () => api.script('/v1/forecast', { body: 'oops' }), 'weather: odd reply'],
    ['no current member', () => api.script('/v1/forecast', { body: '{"hourly":{}}' }), 'weather: odd reply'],
    ['a missing temperature', () => { api.current = { weather_code: 1 }; }, 'weather: odd reply'],
  ])('fails on %s', async (_name, setup, message) => {
    setup();
    await expect(fetchWeather({ lat: 0, lon: 0 }, undefined, opts)).rejects.toThrow(message);
  });

  it('gives up at the time limit or when cancelled', async () => {
    api.script('/v1/forecast', { delayMs: 500 });
    await expect(fetchWeather({ lat: 0, lon: 0 }, undefined, { ...opts, timeoutMs: 50 })).rejects.toThrow();
    const ctl = new AbortController();
    api.script('/v1/forecast', { delayMs: 500 });
    const p = fetchWeather({ lat: 0, lon: 0 }, ctl.signal, opts);
    setTimeout(() => ctl.abort(), 20);
    await expect(p).rejects.toThrow();
  });
});

describe('CityLookup', () => {
  it('of two quick lookups only the newest is stored', async () => {
    const s = new MemoryStorage();
    const lookup = new CityLookup(s, opts);
    api.script('/v1/search', { delayMs: 200 });
    const first = lookup.find('Berlin');
    const second = lookup.find('Madras');
    expect(await first).toBeNull();
    expect(await second).toEqual({ city: 'Chennai, India', lat: 13.1, lon: 80.3 });
    await new Promise((ok) => setTimeout(ok, 250));
    expect(readWeatherPlace(s)).toEqual({ city: 'Chennai, India', lat: 13.1, lon: 80.3 });
  });

  it('a slow first answer arriving last does not overwrite the newest', async () => {
    const s = new MemoryStorage();
    // fetch that ignores cancelling, as a slow network might: the late answer must still lose
    const stubborn: typeof fetch = (url, init) => fetch(url, { ...init, signal: undefined });
    const lookup = new CityLookup(s, { ...opts, fetch: stubborn });
    api.script('/v1/search', { delayMs: 200 });
    const first = lookup.find('Berlin');
    expect(await lookup.find('Madras')).not.toBeNull();
    expect(await first).toBeNull();
    expect(readWeatherPlace(s)!.city).toBe('Chennai, India');
  });

  it('turning off cancels a lookup in flight and stores null', async () => {
    const s = new MemoryStorage();
    const lookup = new CityLookup(s, opts);
    api.script('/v1/search', { delayMs: 200 });
    const pending = lookup.find('Berlin');
    lookup.turnOff();
    expect(await pending).toBeNull();
    expect(s.getItem(WEATHER_KEY)).toBe('null');
  });

  it('passes on the failure of the newest lookup', async () => {
    await expect(new CityLookup(new MemoryStorage(), opts).find('')).rejects.toThrow('Type a city first.');
  });
});

describe('hosts', () => {
  it('release builds use the public services; overrides must be https or loopback', () => {
    expect(WEATHER_HOSTS).toEqual(RELEASE_WEATHER_HOSTS);
    expect(acceptableOrigin('http://127.0.0.1:8080/x')).toBe('http://127.0.0.1:8080');
    expect(acceptableOrigin('https://weather.example/')).toBe('https://weather.example');
    expect(acceptableOrigin('http://weather.example')).toBeNull();
    expect(acceptableOrigin('javascript:1')).toBeNull();
  });
});
