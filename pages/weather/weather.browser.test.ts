// The requests as a real browser makes them: cross-origin, no cookies, no
// referrer, redirects refused.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BLANK_PATH, closeHarness, openPage, type PageHandle } from '../../tests/harness';
import { startOpenMeteoStandIn, type OpenMeteoStandIn } from '../../tests/support';

type Weather = typeof import('./index');
let api: OpenMeteoStandIn;
let h: PageHandle;

beforeAll(async () => {
  api = await startOpenMeteoStandIn();
  h = await openPage(BLANK_PATH, { bridge: false });
  await h.context.addCookies([{ name: 'track', value: '1', url: api.origin }]);
  await h.load('pages/weather/index.ts');
});
afterAll(async () => {
  await closeHarness();
  await api.close();
});

describe('weather requests in the browser', () => {
  it('looks up a city and reads the weather without cookies or referrer', async () => {
    const got = await h.page.evaluate(async (origin) => {
      const w = globalThis.__mods!['pages/weather/index.ts'] as Weather;
      const opts = { hosts: { forecast: origin, geocoding: origin } };
      const place = await w.findCity('Berlin', undefined, opts);
      const reading = await w.fetchWeather(place, undefined, opts);
      return { place, reading: { ...reading, at: typeof reading.at } };
    }, api.origin);
    expect(got).toEqual({ place: { city: 'Berlin, Germany', lat: 52.5, lon: 13.4 }, reading: { w: 'grey', c: 7, day: true, at: 'number' } });
    expect(api.requests.map((r) => r.path)).toEqual(['/v1/search', '/v1/forecast']);
    for (const r of api.requests) {
      expect(r.headers.cookie).toBeUndefined();
      expect(r.headers.referer).toBeUndefined();
    }
  });

  it('refuses a redirect', async () => {
    api.script('/v1/search', { redirectTo: `${api.origin}/v1/search?name=Berlin` });
    const message = await h.page.evaluate(async (origin) => {
      const w = globalThis.__mods!['pages/weather/index.ts'] as Weather;
      return w.findCity('Madras', undefined, { hosts: { geocoding: origin } }).then(() => 'found', (e: Error) => e.message);
    }, api.origin);
    expect(message).toBe('Could not reach the weather service. Are you online?');
  });
});
