// DOM-free. The play strip's rules: when it may show, how long the cursor
// must rest on the pet to open it, and how long it lingers once the cursor
// has left.
import type { Behaviour } from '../behaviour/behaviour';

/** Seconds the cursor rests on the pet before the strip opens. */
export const STRIP_REST_S = 0.45;
/** Seconds the strip stays once neither cursor nor focus is on it. */
export const STRIP_LINGER_S = 0.78;
/** Seconds after closing before it may open again. */
export const STRIP_REOPEN_S = 1;
/** The cursor this close to the strip (px) still counts as on it. */
export const STRIP_NEAR_PX = 5;

/** Scenes that own the pet's attention: no strip over them. */
const BUSY_SCENES = new Set(['ball', 'butterfly', 'host', 'jar']);

export interface StripFacts {
  shortcuts: boolean;
  menuOpen: boolean;
  /** The bubble on show asks something. */
  asking: boolean;
  small: boolean;
  /** The waiting button is on show. */
  waitingShown: boolean;
}

/** The strip may show now. */
export function stripAllowed(b: Behaviour, f: StripFacts): boolean {
  const S = b.state;
  const P = b.placement;
  return (
    f.shortcuts &&
    S.away === null &&
    !P.held &&
    !P.falling &&
    !f.menuOpen &&
    S.offer === null &&
    S.inviting === null &&
    !S.tucked &&
    b.ctx.mode() === '' &&
    !(S.sulk > 0) &&
    !S.cuddle &&
    S.quirk === null &&
    !f.asking &&
    (!f.small || !f.waitingShown) &&
    !BUSY_SCENES.has(b.life.scene) &&
    S.act === 'idle' &&
    !(S.directT > 0)
  );
}

export interface StripTimer {
  open: boolean;
  /** Seconds the cursor has rested on the pet while closed. */
  rest: number;
  /** Seconds neither cursor nor focus has been on the open strip. */
  away: number;
  /** Seconds since it last closed. */
  closed: number;
}

export function newStripTimer(): StripTimer {
  return { open: false, rest: 0, away: 0, closed: Infinity };
}

export interface StripSense {
  allowed: boolean;
  /** The cursor is over the pet. */
  over: boolean;
  /** Focus is inside the strip or the cursor within a few px of it. */
  keep: boolean;
}

/** One frame of the strip: "open" or "close" when it should change, else null. */
export function stripTick(t: StripTimer, s: StripSense, dt: number): 'open' | 'close' | null {
  t.closed += dt;
  if (!s.allowed || (!t.open && t.closed < STRIP_REOPEN_S)) {
    t.rest = 0;
    return t.open ? 'close' : null;
  }
  if (!t.open) {
    t.rest = s.over ? t.rest + dt : 0;
    return t.rest >= STRIP_REST_S ? 'open' : null;
  }
  t.away = s.over || s.keep ? 0 : t.away + dt;
  return t.away >= STRIP_LINGER_S ? 'close' : null;
}

/** Marks the strip opened or closed (by the tick or by anything else). */
export function stripChanged(t: StripTimer, open: boolean): void {
  if (t.open === open) return;
  t.open = open;
  t.rest = 0;
  t.away = 0;
  if (!open) t.closed = 0;
}
