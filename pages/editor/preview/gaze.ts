// Where the preview's pet looks: toward the owner's pointer anywhere over the
// editor window, and for how long the pointer has been still.
import { clamp } from '../../shared';

export interface Gaze {
  /** -1 (left, up) to 1 (right, down) of the canvas's centre. */
  readonly x: number;
  readonly y: number;
  /** Time since the pointer last moved (ms). */
  stillFor(): number;
}

export function installGaze(d: { win: Window; canvas: HTMLCanvasElement; wake(): void; signal: AbortSignal }): Gaze {
  let x = 0;
  let y = 0;
  let movedAt = 0;
  d.win.addEventListener(
    'pointermove',
    (e) => {
      const r = d.canvas.getBoundingClientRect();
      x = clamp((e.clientX - (r.left + r.width / 2)) / 360, -1, 1);
      y = clamp((e.clientY - (r.top + r.height / 2)) / 360, -1, 1);
      movedAt = performance.now();
      d.wake();
    },
    { signal: d.signal },
  );
  return {
    get x() {
      return x;
    },
    get y() {
      return y;
    },
    stillFor: () => performance.now() - movedAt,
  };
}
