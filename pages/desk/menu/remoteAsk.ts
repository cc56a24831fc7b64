// DOM-free. Action requests the editor writes into "nibbo.ask", and the
// answers the pet page writes back into "nibbo.ask.status".
import { isPlainObject } from '../../shared';

/** A request older (or newer) than this is ignored (ms). */
export const ASK_MAX_AGE = 5000;

export type AskRequest =
  | { what: 'scene'; name: string }
  | { what: 'gesture'; name: string }
  | { what: 'gift'; name: string }
  | { what: 'mood'; name: string }
  | { what: 'action'; name: 'visit' | 'home' | 'night' };

export type AskStatus = 'queued' | 'unavailable' | 'visit_requested' | 'home' | 'already_home';

export interface ParsedAsk {
  /** The id to answer under, or null when it has none of the 16-hex-digit form (carried out, never answered). */
  id: string | null;
  request: AskRequest | null;
}

const ID = /^[0-9a-f]{16}$/;

/** The stored request text, or null when it is to be ignored (not JSON, not an object, `at` missing or stale). */
export function parseAsk(raw: string | null, now: number): ParsedAsk | null {
  if (raw === null) return null;
  let v: unknown;
  try {
    v = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!isPlainObject(v)) return null;
  const at = v['at'];
  if (typeof at !== 'number' || !Number.isFinite(at) || Math.abs(now - at) > ASK_MAX_AGE) return null;
  const id = typeof v['id'] === 'string' && ID.test(v['id']) ? v['id'] : null;
  const text = (k: string) => (typeof v[k] === 'string' && v[k] !== '' ? (v[k] as string) : null);
  let request: AskRequest | null = null;
  const scene = text('scene');
  const gesture = text('gesture');
  const gift = text('gift');
  const mood = text('mood');
  const action = text('action');
  if (scene) request = { what: 'scene', name: scene };
  else if (gesture) request = { what: 'gesture', name: gesture };
  else if (gift) request = { what: 'gift', name: gift };
  else if (mood) request = { what: 'mood', name: mood };
  else if (action === 'visit' || action === 'home' || action === 'night') request = { what: 'action', name: action };
  return { id, request };
}

/** What carrying a request out needs from the page (its partner items go to the partner side). */
export interface AskHandlers {
  away(): boolean;
  paired(): boolean;
  wake(): void;
  /** Starts a known activity scene (summoned for 30 s, any offer put away); false when the name is unknown. */
  scene(name: string): boolean;
  /** Known names only; true when the partner side queued it. */
  knownGesture(name: string): boolean;
  knownGift(name: string): boolean;
  knownMood(name: string): boolean;
  send(kind: 'gesture' | 'gift' | 'mood', name: string): boolean;
  requestVisit(): boolean;
  callHome(): void;
  /** Sends the good night; false when it could not. */
  night(): boolean;
}

/** Carries the request out; the answer, or null for none. */
export function carryOut(req: AskRequest | null, h: AskHandlers): AskStatus | null {
  if (req === null) return 'unavailable';
  const home = req.what === 'action' && req.name === 'home';
  if (h.away() && !home) return 'unavailable';
  h.wake();
  switch (req.what) {
    case 'scene':
      return h.scene(req.name) ? null : 'unavailable';
    case 'gesture':
      return h.knownGesture(req.name) && h.send('gesture', req.name) ? 'queued' : 'unavailable';
    case 'gift':
      return h.knownGift(req.name) && h.send('gift', req.name) ? 'queued' : 'unavailable';
    case 'mood':
      return (req.name === 'clear' || h.knownMood(req.name)) && h.send('mood', req.name) ? 'queued' : 'unavailable';
    case 'action':
      if (req.name === 'visit') return h.requestVisit() ? 'visit_requested' : 'unavailable';
      if (req.name === 'home') {
        if (!h.away()) return 'already_home';
        h.callHome();
        return 'home';
      }
      return h.paired() && h.night() ? 'queued' : 'unavailable';
  }
}

/** Reads, carries out and answers one request; `answer` writes {id, status}. */
export function handleAsk(raw: string | null, now: number, h: AskHandlers, answer: (status: { id: string; status: AskStatus }) => void): void {
  const p = parseAsk(raw, now);
  if (!p) return;
  const status = carryOut(p.request, h);
  if (status !== null && p.id !== null) answer({ id: p.id, status });
}
