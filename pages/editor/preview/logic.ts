// The live preview's rules without the scene: where the camera stands for a
// look, the turntable, what a try-out plays, and how often a frame is drawn.
import { ACTIVITIES, isOneOf, type Mood } from '../../shared';

/** Camera position (0, y, z) and the height it looks at, so a big head or long ears stay in frame. */
export function previewCamera(head: number, ears: string): { y: number; z: number; lookY: number } {
  const o = 2.3 * Math.max(0, head - 1) + (ears === 'bunny' ? 0.25 : 0);
  return { y: 2.28 + o / 2, z: 8.45 + 2.25 * o, lookY: 1.69 + o / 2 };
}

/** Pointer travel (px) before a press turns the pet instead of tapping it. */
export const DRAG_SLOP_PX = 4;

/** The turntable under the preview: buttons and keys step it, a drag turns it. */
export class Turntable {
  angle = 0;
  target = 0;
  dragging = false;
  private startAngle = 0;
  private startX = 0;
  private startY = 0;
  private pressed = false;

  turn(dir: -1 | 1): void {
    this.target += (dir * Math.PI) / 4;
  }

  front(): void {
    this.target = Math.round(this.target / (2 * Math.PI)) * 2 * Math.PI;
  }

  /** True while the pet faces the viewer: "front" is then disabled and reads "Drag to turn". */
  facingFront(): boolean {
    return Math.cos(this.target) > 0.9999;
  }

  press(x: number, y: number): void {
    this.pressed = true;
    this.dragging = false;
    this.startAngle = this.target;
    this.startX = x;
    this.startY = y;
  }

  /** A pointer move while pressed; a full canvas width is one whole turn. */
  move(x: number, y: number, width: number): void {
    if (!this.pressed) return;
    if (!this.dragging && Math.hypot(x - this.startX, y - this.startY) > DRAG_SLOP_PX) this.dragging = true;
    if (this.dragging) this.target = this.startAngle + (2 * Math.PI * (x - this.startX)) / Math.max(1, width);
  }

  /** Ends a press; true when it never turned, which plays. */
  release(): boolean {
    const tap = this.pressed && !this.dragging;
    this.pressed = false;
    this.dragging = false;
    return tap;
  }

  /** More than 0.001 rad from the target. */
  turning(): boolean {
    return Math.abs(this.angle - this.target) > 0.001;
  }
}

export interface TryOut {
  do?: string;
  mood?: string;
  emote?: string;
  say?: string;
  prop?: string;
  gift?: string;
}

interface Preset {
  gesture?: string;
  mood?: Mood;
  prop?: string;
  symbol?: string;
  sit?: number;
  lie?: number;
  screen?: string;
}

/** What the preview plays for the desk's activities (the desk plays the real ones). */
export const ACTIVITY_PRESETS: Readonly<Record<string, Preset>> = {
  explore: { gesture: 'look', mood: 'curious' },
  peekaboo: { gesture: 'peek', mood: 'curious' },
  love: { gesture: 'shy', mood: 'love', prop: 'heart', symbol: 'heart' },
  butterfly: { gesture: 'tilt', mood: 'curious', prop: 'butterfly' },
  busy: { gesture: 'nod', mood: 'focus', prop: 'laptop', sit: 1 },
  watch: { gesture: 'look', mood: 'happy', sit: 1 },
  nap: { mood: 'sleepy', prop: 'cushion', lie: 1 },
  zoomies: { gesture: 'twirl', mood: 'joy' },
  screen: { screen: 'clock' },
  walk: { gesture: 'hop' },
  come: { gesture: 'hop' },
  sip: { gesture: 'sip', prop: 'cup' },
};

export interface TryOutPlan {
  clip: string | null;
  prop: string | null;
  sit: number;
  lie: number;
  screen: string | null;
  mood: string;
  /** Seconds the mood holds. */
  moodFor: number;
  emote: string | null;
  say: string | null;
  /** Seconds the speech line shows. */
  sayFor: number;
  clearSymbols: boolean;
}

/** How long a speech line of `n` characters shows (s). */
export function sayDuration(n: number): number {
  return Math.max(2.6, 1.4 + 0.075 * n);
}

/** Works out a try-out; `clipLength` names the clips the rig knows and their length in seconds. */
export function planTryOut(t: TryOut, clipLength: (name: string) => number | null): TryOutPlan {
  const preset = (t.do && Object.hasOwn(ACTIVITY_PRESETS, t.do) ? ACTIVITY_PRESETS[t.do] : undefined) ?? {};
  let clip: string | null = null;
  if (t.do && clipLength(t.do) !== null) clip = t.do;
  else if (preset.gesture && clipLength(preset.gesture) !== null) clip = preset.gesture;
  else if (t.mood === 'cross') clip = 'stomp';
  else if (t.mood === 'furious') clip = 'furiousStomp';
  if (clip && clipLength(clip) === null) clip = null;
  const prop = t.prop || preset.prop || null;
  const mood = t.mood || preset.mood || 'neutral';
  const clipFor = clip ? (clipLength(clip) ?? 0) : 0;
  return {
    clip,
    prop,
    sit: preset.sit ?? 0,
    lie: preset.lie ?? 0,
    screen: preset.screen ?? null,
    mood,
    moodFor: Math.max(1.8, clipFor, prop ? 3.5 : 0),
    emote: t.emote || preset.symbol || null,
    say: t.say ? t.say : null,
    sayFor: t.say ? sayDuration(t.say.length) : 0,
    clearSymbols: t.mood === 'furious',
  };
}

/** True for the nine desk activities, the only moves "Play on desk" can send. */
export function isDeskActivity(action: string): boolean {
  return isOneOf(ACTIVITIES, action);
}

/** Delay (ms) before the next frame. */
export function nextFrameDelay(idle: boolean, lite: boolean, slow: boolean): number {
  if (idle) return lite || slow ? 1000 / 6 : 125;
  if (lite) return 56;
  if (slow) return 50;
  return 1000 / 30;
}

export interface RenderFacts {
  idleBefore: boolean;
  idleNow: boolean;
  /** Reduced motion or lite mode. */
  calm: boolean;
  faceRedrew: boolean;
  /** |lx| + |ly| + sit + lie. */
  offset: number;
  sinceRenderMs: number;
}

/** Whether this frame draws: a calm idle preview skips frames, apart from one a second. */
export function shouldRender(f: RenderFacts): boolean {
  if (f.sinceRenderMs >= 1000) return true;
  const skip = f.idleBefore && f.idleNow && f.calm && !f.faceRedrew && f.offset < 0.001;
  return !skip;
}
