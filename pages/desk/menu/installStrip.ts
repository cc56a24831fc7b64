// The play strip over the pet: it opens while the cursor rests on the pet
// (in the step's "playStrip" stage), stays while the cursor is near it or
// focus is inside, and closes a moment after the cursor left.
import type { Zone } from '../placement/petPlacement';
import type { MenuInstallDeps } from './installMenu';
import { newStripTimer, stripAllowed, stripChanged, stripTick } from './playStrip';
import { createStripView } from './playStripView';

export interface StripControl {
  close(): void;
  /** The open strip's rectangle, which keeps the cursor. */
  zone(): Zone | null;
}

export function installStrip(d: MenuInstallDeps, play: (game: string) => void): StripControl {
  const { b, interaction: I, placement: P } = d;
  const { ui } = b;
  const stripRoot = d.doc.getElementById('shortcuts');
  const strip = stripRoot
    ? createStripView(stripRoot, {
        anchor: d.stripAnchor,
        play: (g) => void play(g),
        focusPet: d.focusPet,
        closed: () => close(),
      })
    : null;
  const timer = newStripTimer();
  const close = () => {
    strip?.hide();
    stripChanged(timer, false);
    ui.stripOpen = false;
  };
  if (strip) {
    b.hooks.playStrip = (_b, dt) => {
      const waitingShown = d.doc.getElementById('waiting')?.hidden === false;
      const allowed = stripAllowed(b, {
        shortcuts: d.cfg().desk.shortcuts, menuOpen: ui.menuOpen, asking: I.speech.asking, small: ui.small, waitingShown,
      });
      const c = timer.open ? d.cursorPage() : null;
      const keep = strip.focusInside() || (c !== null && strip.near(c.x, c.y));
      const change = stripTick(timer, { allowed, over: P.over, keep }, dt);
      if (change === 'open') {
        strip.show();
        stripChanged(timer, true);
        ui.stripOpen = true;
        d.wake();
      } else if (change === 'close') close();
      else if (timer.open) strip.position();
    };
  }
  return { close, zone: () => strip?.zone() ?? null };
}
