// Pointer and keys on the pet's canvas: presses, releases and rubs reach the
// touch feature as samples of the body part under the pointer; the keys poke,
// summon, open the editor, play a game or open the menu.
import type { Behaviour } from '../behaviour/types';
import type { PetPlacement } from '../placement/petPlacement';
import type { MenuSeams } from '../interaction/installInteraction';
import type { Touch, TouchSample } from './touch';

export interface CanvasInputDeps {
  b: Behaviour;
  placement: PetPlacement;
  touch: Touch;
  menu: MenuSeams;
  canvas: () => HTMLCanvasElement;
  /** The body part at a point relative to the canvas centre (px), or null. */
  partAt: (x: number, y: number) => string | null;
  /** The cursor's desktop position for a pointer event, in the placement's `abs` units. */
  absAt: (e: PointerEvent) => { x: number; y: number };
  summon: () => void;
  wake: () => void;
}

/** Gives the function that listens on a canvas (the first one, and one that takes its place). */
export function canvasInput(d: CanvasInputDeps): (canvas: HTMLCanvasElement) => void {
  const { b, placement: P, touch, menu } = d;
  const { state: S, ui } = b;
  const sampleAt = (e: PointerEvent): TouchSample | null => {
    const c = d.canvas();
    const r = c.getBoundingClientRect();
    const cw = c.offsetWidth || r.width;
    const k = cw > 0 && r.width > 0 ? r.width / cw : 1;
    const x = (e.clientX - (r.left + r.width / 2)) / k;
    const y = (e.clientY - (r.top + r.height / 2)) / k;
    const part = d.partAt(x, y);
    return part === null ? null : { part, x, y, time: b.clock.now() };
  };
  let pointerId: number | null = null;
  const onDown = (e: PointerEvent) => {
    if (e.button !== 0 || P.held) return;
    const sample = sampleAt(e);
    if (!sample) return;
    const c = d.canvas();
    // The polled cursor may be a poll behind; the press itself says where it is.
    P.abs = d.absAt(e);
    touch.press(sample, P.abs);
    if (touch.pressed) {
      pointerId = e.pointerId;
      try {
        c.setPointerCapture(e.pointerId);
      } catch {
        // capture is a nicety; the release still arrives on the canvas
      }
      c.dataset['pressed'] = '';
    }
    d.wake();
  };
  const onUp = (how: 'up' | 'cancel') => (e: PointerEvent) => {
    if (pointerId === null || e.pointerId !== pointerId) return;
    pointerId = null;
    delete d.canvas().dataset['pressed'];
    touch.release(how);
    d.wake();
  };
  const onMove = (e: PointerEvent) => {
    if (e.buttons !== 0) return;
    touch.rub(sampleAt(e));
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.repeat || e.altKey || e.ctrlKey || e.metaKey || ui.menuOpen || S.away !== null || P.held) return;
    let handled = true;
    if (e.key === 'Enter' || e.key === ' ') {
      if (ui.small) d.summon();
      else touch.keyPoke();
    } else if (e.key === 't' || e.key === 'T') P.openEditor('task');
    else if (e.key === 'r' || e.key === 'R') P.openEditor('reminder');
    else if (/^[1-8]$/.test(e.key) && menu.play) menu.play(Number(e.key));
    else if ((e.key === 'ArrowDown' || e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) && menu.open) menu.open();
    else handled = false;
    if (handled) {
      e.preventDefault();
      d.wake();
    }
  };
  return (c) => {
    c.addEventListener('pointerdown', onDown);
    c.addEventListener('pointerup', onUp('up'));
    c.addEventListener('pointercancel', onUp('cancel'));
    c.addEventListener('lostpointercapture', onUp('cancel'));
    c.addEventListener('pointermove', onMove);
    c.addEventListener('pointerleave', () => touch.leave());
    c.addEventListener('keydown', onKey);
  };
}
