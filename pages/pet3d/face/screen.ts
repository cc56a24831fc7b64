import type { FaceCanvas } from './canvas';
import { faceDragon } from './dragon';
import { faceMood } from './mood';
import { FacePen } from './pen';
import { faceQuantise, faceRedrawKey, type FaceFrame } from './redrawKey';
import { FACE_SCREENS, faceScreens } from './screens';
import type { FaceSprites } from './sprites';
import type { FaceStyle } from './style';

/** A finite value within [lo, hi]; the fallback for anything else. */
function bounded(v: number, lo: number, hi: number, fallback: number): number {
  return Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : fallback;
}

export interface FaceScreenOptions {
  /** Draws the cached screen background under every frame. */
  background: (ctx: FaceCanvas) => void;
  /** Called after every redraw (the texture marks itself for upload). */
  drawn: () => void;
  /** Wall clock in milliseconds, for the clock screen. */
  now: () => number;
  /** Cached face pieces; without them every piece is drawn afresh. */
  sprites?: FaceSprites | null;
}

/** What the face last drew: everything but the gaze as one key, and the gaze apart. */
export interface FaceDrawn {
  /** The redraw key with the gaze left out. */
  shape: string;
  gx: number;
  gy: number;
}

/**
 * The face screen's state: what it shows, its last redraw key, and when the
 * current screen first appeared. Draws into any 2D context.
 */
export class FaceScreen {
  private key = '';
  /** Kept apart from the key so that the commonest call, a resting face, compares numbers only. */
  private lastFace: { mood: string; o: number; gx: number; gy: number } | null = null;
  readonly drawn: FaceDrawn = { shape: '', gx: 0, gy: 0 };
  private screen: string | null = null;
  private data: unknown = '';
  /** The `set` time at which the current screen was first drawn. */
  private firstDrawn: number | null = null;
  private readonly pen: FacePen;
  /** Draws wait for `flush`; the frame noted last and not drawn yet. */
  private deferred = false;
  private pending: FaceFrame | null = null;

  constructor(
    private readonly ctx: FaceCanvas,
    private readonly style: FaceStyle,
    private readonly opts: FaceScreenOptions,
  ) {
    this.pen = new FacePen(ctx, style.colours.accent);
  }

  /** The screen shown, or null for the face. */
  get showing(): string | null {
    return this.screen;
  }

  /** Shows a screen instead of the face; an unknown name or nothing returns to the face. */
  show(name?: string | null, data: unknown = ''): void {
    const next = name != null && FACE_SCREENS.includes(name) ? name : null;
    const nextData = next ? data : '';
    if (next !== this.screen || JSON.stringify(nextData) !== JSON.stringify(this.data)) this.firstDrawn = null;
    this.screen = next;
    this.data = nextData;
  }

  /**
   * From now on `set` only notes a changed face and `flush` draws it: for a
   * page that puts only some of its frames on screen, so that faces no one
   * sees are never drawn.
   */
  deferDraws(): void {
    this.deferred = true;
  }

  /** Draws the face noted by the latest `set`, when it waits. */
  flush(): void {
    const f = this.pending;
    if (f === null) return;
    this.pending = null;
    this.draw(f);
    this.opts.drawn();
  }

  /** Draws the frame (or notes it, see `deferDraws`) unless its redraw key is unchanged; returns whether it changed. */
  set(mood: string, openness: number, gazeX: number, gazeY: number, time: number, fire?: number | null): boolean {
    // The picture is drawn from the quantised values, so two calls with the
    // same key always show the same face (an eye reopening from 0.21 to 0.24
    // must not keep the closed line of the earlier frame).
    const gx = faceQuantise(bounded(gazeX, -1, 1, 0), 25);
    const gy = faceQuantise(bounded(gazeY, -1, 1, 0), 25);
    const o = faceQuantise(bounded(openness, 0, 1, 1), 10);
    time = bounded(time, -Infinity, Infinity, 0);
    const plainFace = fire == null && this.screen === null;
    const last = this.lastFace;
    if (plainFace && last && mood !== 'dizzy' && last.mood === mood && last.o === o && last.gx === gx && last.gy === gy) {
      return false;
    }
    let frame: FaceFrame;
    if (fire != null && (this.screen === null || fire > 0)) {
      frame = { kind: 'dragon', mood, o, gx, gy, fire: faceQuantise(bounded(fire, 0, 1, 0), 12) };
    } else if (this.screen !== null) {
      const shownFor = this.firstDrawn === null ? 0 : time - this.firstDrawn;
      frame = { kind: 'screen', name: this.screen, data: this.data, t: time, shownFor };
    } else {
      frame = { kind: 'face', mood, o, gx, gy, t: mood === 'dizzy' ? faceQuantise(time, 10) : time };
    }
    const key = faceRedrawKey(frame);
    if (key === this.key) return false;
    this.key = key;
    this.lastFace = frame.kind === 'face' ? { mood, o, gx, gy } : null;
    if (frame.kind === 'screen') {
      this.drawn.shape = key;
      this.drawn.gx = this.drawn.gy = 0;
    } else {
      this.drawn.shape = faceRedrawKey({ ...frame, gx: 0, gy: 0 });
      this.drawn.gx = gx;
      this.drawn.gy = gy;
    }
    if (this.deferred) this.pending = frame;
    else {
      this.draw(frame);
      this.opts.drawn();
    }
    return true;
  }

  private draw(f: FaceFrame): void {
    const { ctx, pen, style } = this;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.shadowBlur = 0;
    ctx.clearRect(0, 0, 320, 200);
    this.opts.background(ctx);
    if (f.kind === 'face' && f.mood === 'furious') {
      ctx.fillStyle = '#55061d9e';
      ctx.beginPath();
      ctx.roundRect(5, 5, 310, 188, 77);
      ctx.fill();
    }
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    if (f.kind === 'dragon') {
      faceDragon(pen, style, f.mood, f.o, f.gx, f.gy, 0, f.fire);
    } else if (f.kind === 'screen') {
      if (this.firstDrawn === null) this.firstDrawn = f.t;
      faceScreens(pen, style, f.name, f.data, { t: f.t, shownFor: f.shownFor, date: new Date(this.opts.now()) });
    } else {
      faceMood(pen, style, f.mood, f.o, f.gx, f.gy, f.t, this.opts.sprites ?? null);
    }
    ctx.restore();
  }
}
