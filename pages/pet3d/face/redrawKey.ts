import { DREAM_SECONDS } from './screens';

/** Redraws per second of each screen; a screen not listed redraws at 10. */
export function faceScreenRate(name: string, data: unknown): number {
  switch (name) {
    case 'text':
    case 'jar':
      return 0;
    case 'battery':
      return 2;
    case 'clock':
      return 1.5;
    case 'dream':
      return 5;
    case 'weather':
      return data === 'night' || data === 'grey' ? 0 : 10;
    default:
      return 10;
  }
}

/** Snaps a value to the nearest multiple of 1/n. */
export function faceQuantise(v: number, n: number): number {
  return Math.round(v * n) / n;
}

/** What the face is about to draw: the key below decides whether it must. */
export type FaceFrame =
  | { kind: 'dragon'; mood: string; o: number; gx: number; gy: number; fire: number }
  | { kind: 'screen'; name: string; data: unknown; t: number; shownFor: number }
  | { kind: 'face'; mood: string; o: number; gx: number; gy: number; t: number };

/**
 * The redraw key: two frames with the same key draw the same picture, so the
 * face is redrawn only when it changes. Gaze, openness and fire come in
 * already quantised.
 */
export function faceRedrawKey(f: FaceFrame): string {
  switch (f.kind) {
    case 'dragon':
      return `d|${f.mood}|${f.o.toFixed(1)}|${f.gx}|${f.gy}|${f.fire}`;
    case 'screen': {
      // A dream that has faded out is a blank screen until something changes.
      const tick =
        f.name === 'dream' && f.shownFor >= DREAM_SECONDS ? 'end' : Math.floor(f.t * faceScreenRate(f.name, f.data));
      return `s|${f.name}|${JSON.stringify(f.data ?? '')}|${tick}`;
    }
    case 'face':
      return `f|${f.mood}|${f.o.toFixed(1)}|${f.gx}|${f.gy}|${f.mood === 'dizzy' ? f.t.toFixed(1) : 0}`;
  }
}
