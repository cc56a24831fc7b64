import { knownColour } from '../../shared';
import { CanvasTexture, SRGBColorSpace, Texture } from 'three';
import type { FaceCanvas } from './canvas';
import { faceBackground } from './background';
import { faceCanvasColour } from './canvasColour';
import { FaceScreen, type FaceDrawn } from './screen';
import { FaceSprites } from './sprites';
import { faceStyle, type FaceColours, type FaceLook } from './style';
import { defaultCanvasFactory, type CanvasFactory } from '../rig/kit';

/** The face object: the texture the rig shows and the calls the pages make on it. */
export interface Face {
  tex: Texture;
  /** Draws the face, a screen or the dragon face; false when nothing changed. */
  set(mood: string, openness: number, gx: number, gy: number, time: number, fire?: number | null): boolean;
  /** Makes `set` only note a changed face, drawn at the next `flush` (before the frame that shows it). */
  deferDraws(): void;
  /** Draws the face noted by the latest `set`, when it waits. */
  flush(): void;
  /** Shows a screen instead of the face; an unknown name or nothing returns to the face. */
  show(name?: string | null, data?: unknown): void;
  readonly showing: string | null;
  /** What the face last drew (for weighing a redraw on screen). */
  readonly drawn: FaceDrawn;
  dispose(): void;
}

export interface FaceTextureOptions {
  canvas?: CanvasFactory;
  /** Wall clock in milliseconds, for the clock screen. */
  now?: () => number;
}

const FALLBACK: FaceColours = { accent: knownColour('#b7a3ee'), eyes: knownColour('#f6f4ff'), screen: knownColour('#0c0a14') };

/**
 * Makes the 320 × 200 face canvas, its texture and the cached screen
 * background, and draws the resting face. Where no canvas can be made (a
 * worker without OffscreenCanvas) the face is a blank texture that never draws.
 */
export function faceTexture(colours: Partial<FaceColours>, look: FaceLook, _simplified: boolean, options: FaceTextureOptions = {}): Face {
  const make = options.canvas ?? defaultCanvasFactory();
  const c: FaceColours = {
    accent: faceCanvasColour(colours.accent, FALLBACK.accent),
    eyes: faceCanvasColour(colours.eyes, FALLBACK.eyes),
    screen: faceCanvasColour(colours.screen, FALLBACK.screen),
  };
  // A CPU-backed canvas on every tier, not only the simplified ones (hence the
  // unused flag): the face is small and glow-heavy, and blurring it on a GPU
  // canvas, or through a software GL driver, costs several times more than
  // drawing it in memory and uploading it.
  const canvas = make(320, 200, true);
  const ctx = canvas?.getContext('2d', { willReadFrequently: true }) as FaceCanvas | null | undefined;
  // Copied under every frame: kept in memory too, or each copy is a GPU read.
  const bgCanvas = make(320, 200, true);
  const bgCtx = bgCanvas?.getContext('2d', { willReadFrequently: true }) as FaceCanvas | null | undefined;
  if (!canvas || !ctx || !bgCanvas || !bgCtx) {
    const tex = new Texture();
    return {
      tex,
      set: () => false,
      deferDraws: () => undefined,
      flush: () => undefined,
      show: () => undefined,
      showing: null,
      drawn: { shape: '', gx: 0, gy: 0 },
      dispose: () => tex.dispose(),
    };
  }
  faceBackground(bgCtx, c.accent, c.screen);

  const tex = new CanvasTexture(canvas as HTMLCanvasElement);
  tex.colorSpace = SRGBColorSpace;
  tex.anisotropy = 4;
  const sprites = new FaceSprites((w, h) => {
    const sc = make(w, h, true);
    const sctx = sc?.getContext('2d', { willReadFrequently: true }) as FaceCanvas | null | undefined;
    return sc && sctx ? { image: sc as HTMLCanvasElement, ctx: sctx } : null;
  }, c.accent);
  const screen = new FaceScreen(ctx, faceStyle(c, look), {
    sprites,
    background: (g) => g.drawImage(bgCanvas as HTMLCanvasElement, 0, 0),
    drawn: () => {
      tex.needsUpdate = true;
    },
    now: options.now ?? (() => Date.now()),
  });
  screen.set('neutral', 1, 0, 0, 0);
  return {
    tex,
    set: (m, o, gx, gy, t, fire) => screen.set(m, o, gx, gy, t, fire),
    deferDraws: () => screen.deferDraws(),
    flush: () => screen.flush(),
    show: (name, data) => screen.show(name, data),
    get showing() {
      return screen.showing;
    },
    drawn: screen.drawn,
    dispose: () => tex.dispose(),
  };
}
