// Turning the preview's pet: the turn and "Face front" buttons, the arrow and
// Home keys, and dragging across the canvas. A tap (a press that never
// turned) or Enter or Space plays.
import { damp } from '../../shared';
import type { Turntable } from './logic';

export interface TurningDeps {
  doc: Document;
  canvas: HTMLCanvasElement;
  turntable: Turntable;
  play(): void;
  wake(): void;
  /** Ends the listeners. */
  signal: AbortSignal;
}

export interface Turning {
  /** Brings the angle toward its target for one frame; true when it was still turning before. */
  step(dt: number, reduced: boolean): boolean;
}

export function installTurning(d: TurningDeps): Turning {
  const { doc, canvas, turntable: tt, signal } = d;
  const frontBtn = doc.getElementById('front') as HTMLButtonElement | null;
  const on = { signal };

  const updateFront = () => {
    if (!frontBtn) return;
    const front = tt.facingFront();
    frontBtn.disabled = front;
    frontBtn.textContent = front ? 'Drag to turn' : 'Face front';
  };
  const turned = () => {
    updateFront();
    d.wake();
  };
  const turnBy = (dir: -1 | 1) => {
    tt.turn(dir);
    turned();
  };
  const front = () => {
    tt.front();
    turned();
  };

  doc.getElementById('turn-left')?.addEventListener('click', () => turnBy(-1), on);
  doc.getElementById('turn-right')?.addEventListener('click', () => turnBy(1), on);
  frontBtn?.addEventListener('click', front, on);
  canvas.addEventListener(
    'keydown',
    (e) => {
      if (e.key === 'ArrowLeft') turnBy(-1);
      else if (e.key === 'ArrowRight') turnBy(1);
      else if (e.key === 'Home') front();
      else if (e.key === 'Enter' || e.key === ' ') d.play();
      else return;
      e.preventDefault();
      e.stopPropagation();
    },
    on,
  );
  canvas.addEventListener(
    'pointerdown',
    (e) => {
      if (e.button !== 0) return;
      canvas.setPointerCapture?.(e.pointerId);
      tt.press(e.clientX, e.clientY);
    },
    on,
  );
  canvas.addEventListener(
    'pointermove',
    (e) => {
      tt.move(e.clientX, e.clientY, canvas.getBoundingClientRect().width);
      if (tt.dragging) turned();
    },
    on,
  );
  canvas.addEventListener(
    'pointerup',
    () => {
      if (tt.release()) d.play();
      turned();
    },
    on,
  );
  canvas.addEventListener('pointercancel', () => void tt.release(), on);
  updateFront();

  return {
    step(dt, reduced) {
      const turning = tt.turning();
      if (reduced || tt.dragging || !turning) tt.angle = tt.target;
      else tt.angle = damp(tt.angle, tt.target, 12, dt);
      return turning;
    },
  };
}
