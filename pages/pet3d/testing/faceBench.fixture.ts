// Benchmark fixture, run in headless Chromium by bench/face.bench.ts: the face
// screen's redraw cost, and how often it redraws when nothing changes. Not
// part of the page build.
import { knownColour } from '../../shared';
import { faceTexture } from '../face/texture';

const COLOURS = { accent: knownColour('#b7a3ee'), eyes: knownColour('#f6f4ff'), screen: knownColour('#0c0a14') };
const LOOK = { style: 'girl', eyes: 'round', cheeks: true } as const;
const MOODS = ['neutral', 'happy', 'love', 'sad', 'furious', 'excited', 'wink', 'dizzy', 'surprised', 'cross'];

/**
 * Milliseconds per redraw, each sample a different mood and gaze so every
 * call redraws. With `flush`, a one-pixel read after each redraw makes the
 * canvas finish drawing, as uploading the texture would.
 */
export function redrawTimes(n: number, flush: boolean): number[] {
  const face = faceTexture(COLOURS, LOOK, false);
  const canvas = face.tex.image as HTMLCanvasElement;
  const ctx = canvas.getContext('2d')!;
  const out: number[] = [];
  for (let i = 0; i < n; i++) {
    const t0 = performance.now();
    const drew = face.set(MOODS[i % MOODS.length]!, 1, ((i % 7) - 3) / 5, ((i % 5) - 2) / 5, i / 30);
    if (flush) ctx.getImageData(0, 0, 1, 1);
    out.push(performance.now() - t0);
    if (!drew) throw new Error('expected a redraw');
  }
  face.dispose();
  return out;
}

/**
 * The baseline of the same run: one trivial fill and the same one-pixel read
 * on a canvas like the face's, so that what is left is the face's own work.
 */
export function flushTimes(n: number): number[] {
  const canvas = document.createElement('canvas');
  canvas.width = 320;
  canvas.height = 200;
  const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
  const out: number[] = [];
  for (let i = 0; i < n; i++) {
    const t0 = performance.now();
    ctx.fillRect(i % 320, 0, 1, 1);
    ctx.getImageData(0, 0, 1, 1);
    out.push(performance.now() - t0);
  }
  return out;
}

/** Redraws across `frames` frames of a resting face with gaze wobbling inside one step. */
export function restingRedraws(frames: number): number {
  const face = faceTexture(COLOURS, LOOK, false);
  face.set('happy', 1, 0.2, -0.12, 0);
  let redraws = 0;
  for (let i = 0; i < frames; i++) {
    // Settling gaze and openness that stay within one quantisation step.
    const wobble = 0.015 * Math.sin(i);
    if (face.set('happy', 0.99 + 0.02 * Math.sin(i * 0.7), 0.2 + wobble, -0.12 - wobble, i / 60)) redraws++;
  }
  face.dispose();
  return redraws;
}
