// A local stand-in for the two Open-Meteo calls the pages make, real HTTP on
// 127.0.0.1 at a free port. Tests choose its answers and read back the
// requests it saw (with their headers, to check what the pages send).
import { createServer, type IncomingHttpHeaders } from 'node:http';
import { listenLoopback } from './loopbackServer';

export interface StandInRequest {
  path: string;
  query: Record<string, string>;
  headers: IncomingHttpHeaders;
}

/** A scripted answer: status, body text, delay before answering, or a redirect. */
export interface StandInAnswer {
  status?: number;
  body?: string;
  delayMs?: number;
  redirectTo?: string;
}

export interface GeocodingCity {
  name?: unknown;
  country?: unknown;
  latitude?: unknown;
  longitude?: unknown;
}

export interface OpenMeteoStandIn {
  readonly origin: string;
  readonly requests: StandInRequest[];
  /** Cities found by their lower-case name; `name` in the query matches exactly. */
  cities: Map<string, GeocodingCity>;
  /** The `current` member of forecast answers. */
  current: Record<string, unknown>;
  /** Answers for the next calls of a path ("/v1/search" or "/v1/forecast"), used once each, in order. */
  script(path: string, ...answers: StandInAnswer[]): void;
  /** Forgets requests and unused scripted answers. */
  reset(): void;
  close(): Promise<void>;
}

export async function startOpenMeteoStandIn(): Promise<OpenMeteoStandIn> {
  const requests: StandInRequest[] = [];
  const scripted = new Map<string, StandInAnswer[]>();
  const state = {
    cities: new Map<string, GeocodingCity>([
      ['berlin', { name: 'Berlin', country: 'Germany', latitude: 52.52437, longitude: 13.41053 }],
      ['madras', { name: 'Chennai', country: 'India', latitude: 13.08784, longitude: 80.27847 }],
      ['nowhere island', { name: 'Nowhere Island', latitude: -0.45, longitude: -179.96 }],
    ]),
    current: { temperature_2m: 7.4, weather_code: 3, is_day: 1 } as Record<string, unknown>,
  };
  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    requests.push({ path: url.pathname, query: Object.fromEntries(url.searchParams), headers: req.headers });
    const cors = { 'access-control-allow-origin': '*' };
    const answer = scripted.get(url.pathname)?.shift();
    if (answer?.delayMs) await new Promise((ok) => setTimeout(ok, answer.delayMs));
    if (res.destroyed) return;
    if (answer?.redirectTo) {
      res.writeHead(302, { ...cors, location: answer.redirectTo });
      return res.end();
    }
    let status = answer?.status ?? 200;
    let body = answer?.body;
    if (body === undefined) {
      if (url.pathname === '/v1/search') {
        const city = state.cities.get((url.searchParams.get('name') ?? '').toLowerCase());
        body = JSON.stringify(city ? { results: [{ id: 1, ...city }], generationtime_ms: 0.5 } : { generationtime_ms: 0.5 });
      } else if (url.pathname === '/v1/forecast') {
        body = JSON.stringify({
          latitude: Number(url.searchParams.get('latitude')),
          longitude: Number(url.searchParams.get('longitude')),
          current: state.current,
        });
      } else {
        status = 404;
        body = JSON.stringify({ error: true, reason: 'Not Found' });
      }
    }
    res.writeHead(status, { ...cors, 'content-type': 'application/json; charset=utf-8' });
    res.end(body);
  });
  const { origin, close } = await listenLoopback(server);
  return {
    origin,
    requests,
    get cities() {
      return state.cities;
    },
    set cities(v) {
      state.cities = v;
    },
    get current() {
      return state.current;
    },
    set current(v) {
      state.current = v;
    },
    script(path, ...answers) {
      scripted.set(path, [...(scripted.get(path) ?? []), ...answers]);
    },
    reset() {
      requests.length = 0;
      scripted.clear();
    },
    close,
  };
}
