// DOM-free. The partner's pet on this desk, as a record the frame moves: it
// walks in from the edge of the stage to its place beside the pet, goes
// through its planned activities and then random ones, and walks off again
// when its time is up or it is sent away. World units, seconds and wall-clock
// milliseconds; drawing it is the guest rig's job.
import { damp, type RandomSource } from '../../shared';

/** Where a visitor enters and where it is gone, from the pet's centre (world units). */
export const STAGE_EDGE = 5.4;
export const STAGE_EXIT = 5.7;
/** Walking speed (world units per second). */
export const GUEST_SPEED = 1.1;
/** Walk phase per second at that speed: two steps a second. */
const WALK_PHASE_RATE = 2 * Math.PI;

export type VisitorDoing = 'stand' | 'sit' | 'dance' | 'watch' | 'hug';
export type Side = -1 | 1;

export interface Visitor {
  /** −1 on the pet's left, +1 on its right. */
  side: Side;
  name: string;
  x: number;
  targetX: number;
  arrived: boolean;
  leaving: boolean;
  doing: VisitorDoing;
  /** Seconds to the next activity. */
  next: number;
  /** When it leaves (ms since 1970). */
  endAt: number;
  walkPh: number;
  facing: number;
  sit: number;
  turn: number;
  /** How hard its hug presses (0 to 1). */
  press: number;
  /** The big heart of this hug has risen. */
  hugHeart: boolean;
  mood: string;
  /** Seconds on stage. */
  time: number;
  /** Activities still planned, in order. */
  steps: VisitorDoing[];
  preview: boolean;
  /** Walked off: the stage removes it. */
  gone: boolean;
}

/** How far from the pet's centre the visitor stands: both heads, and a gap. */
export function guestPlace(guestHead: number, petHead: number): number {
  return (guestHead + petHead) * 1.17 + 0.19;
}

export function createVisitor(o: { side: Side; name: string; endAt: number; preview: boolean }): Visitor {
  return {
    side: o.side,
    name: o.name,
    x: o.side * STAGE_EDGE,
    targetX: o.side * STAGE_EDGE,
    arrived: false,
    leaving: false,
    doing: 'stand',
    next: 0,
    endAt: o.endAt,
    walkPh: 0,
    facing: 0,
    sit: 0,
    turn: 0,
    press: 0,
    hugHeart: false,
    mood: 'neutral',
    time: 0,
    steps: o.preview ? ['hug', 'dance', 'sit'] : ['hug'],
    preview: o.preview,
    gone: false,
  };
}

/** How long one activity lasts: the clips set a dance's and a hug's. */
export interface ActivityClips {
  /** The dance clip's length (s). */
  dance: number;
  /** The self-hug clip's length (s). */
  selfhug: number;
}

/** What happened to the visitor in one frame, for the stage to act on. */
export interface VisitorEvents {
  /** It reached its place. */
  arrived: boolean;
  /** It started a new activity (see `doing`). */
  changed: boolean;
  /** Its hug reached full press: a big heart rises between the two. */
  bigHeart: boolean;
  /** It walked off the stage. */
  gone: boolean;
}

export function noEvents(): VisitorEvents {
  return { arrived: false, changed: false, bigHeart: false, gone: false };
}

/** The activity after `current`: the plan first, then at random (never the same twice; a preview only sits). */
export function nextActivity(v: Pick<Visitor, 'steps' | 'doing' | 'preview'>, random: RandomSource): VisitorDoing {
  const planned = v.steps.shift();
  if (planned) return planned;
  if (v.preview) return 'sit';
  const pool = (['sit', 'sit', 'dance', 'watch', 'hug'] as const).filter((d) => d !== v.doing);
  return pool[Math.floor(random() * pool.length)] ?? 'sit';
}

export function activitySeconds(doing: VisitorDoing, clips: ActivityClips, random: RandomSource): number {
  if (doing === 'dance') return 2 * clips.dance;
  if (doing === 'hug') return clips.selfhug + 1;
  return 18 + random() * 24;
}

export function activityMood(doing: VisitorDoing): string {
  return doing === 'dance' ? 'joy' : doing === 'hug' ? 'love' : 'neutral';
}

/** Sends the visitor off: it walks out at once and is gone past the stage's exit. */
export function startLeaving(v: Visitor): void {
  if (v.leaving) return;
  v.leaving = true;
  v.doing = 'stand';
  v.mood = 'neutral';
}

/**
 * Moves the visitor on by `dt` seconds at wall time `nowMs`; `place` is its
 * distance from the pet's centre. Fills `ev` with what happened.
 */
export function stepVisitor(v: Visitor, dt: number, nowMs: number, place: number, clips: ActivityClips, random: RandomSource, ev: VisitorEvents): void {
  ev.arrived = ev.changed = ev.bigHeart = ev.gone = false;
  if (v.gone) return;
  v.time += dt;
  if (!v.leaving && nowMs >= v.endAt) startLeaving(v);
  v.targetX = v.side * (v.leaving ? STAGE_EXIT : place);
  const dx = v.targetX - v.x;
  const walking = Math.abs(dx) > 1e-6;
  if (walking) {
    const stride = Math.min(Math.abs(dx), GUEST_SPEED * dt);
    v.x += Math.sign(dx) * stride;
    v.walkPh += WALK_PHASE_RATE * dt;
  } else {
    v.walkPh = 0;
  }
  const there = Math.abs(v.targetX - v.x) <= 1e-6;
  if (v.leaving && there) {
    v.gone = true;
    ev.gone = true;
    return;
  }
  if (!v.arrived && !v.leaving && there) {
    v.arrived = true;
    v.mood = 'happy';
    v.next = v.preview ? 2.4 : 3 + random() * 2;
    ev.arrived = true;
  } else if (v.arrived && !v.leaving) {
    v.next -= dt;
    if (v.next <= 0) {
      v.doing = nextActivity(v, random);
      v.next = activitySeconds(v.doing, clips, random);
      v.mood = activityMood(v.doing);
      v.hugHeart = false;
      ev.changed = true;
    }
  }
  const still = !walking || there;
  v.press = damp(v.press, v.doing === 'hug' && still ? 1 : 0, 4, dt);
  if (v.press > 0.98 && !v.hugHeart) {
    v.hugHeart = true;
    ev.bigHeart = true;
  }
  const seated = still && (v.doing === 'sit' || v.doing === 'watch');
  v.sit = damp(v.sit, seated ? 1 : 0, 6, dt);
  v.turn = damp(v.turn, still && v.doing === 'watch' ? Math.PI * v.side : 0, 4, dt);
  const facing = !still ? Math.sign(dx) * 0.75 : v.doing === 'sit' ? -0.33 * v.side : 0;
  v.facing = damp(v.facing, facing, 6, dt);
}
