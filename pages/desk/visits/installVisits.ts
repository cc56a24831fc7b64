// The page's side of the visits: the guest's body in the drawing's scene, the
// canvas and window widened for a visitor, the pet's canvas hidden while it
// is away, and the away button that calls it home.
import { fillPlaceholders, icon, type PetConfig } from '../../shared';
import { rigConfigOf } from '../../pet3d';
import type { Behaviour } from '../behaviour/types';
import type { Drawing } from '../frame/installDrawing';
import type { PetPlacement } from '../placement/petPlacement';
import type { DeskSurface } from '../surface';
import type { DeskTimers } from '../timers';
import { buildGuestBody } from './guestRig';
import { createVisits, type Visits } from './visits';

export interface VisitsDeps {
  doc: Document;
  b: Behaviour;
  placement: PetPlacement;
  cfg: () => PetConfig;
  reduced: () => boolean;
  drawing: Drawing;
  surface: DeskSurface;
  timers: DeskTimers;
  /** Closes the menu and the play strip. */
  closeMenu: () => void;
}

export const AWAY_TEXT = 'Visiting {giver} · call home';

export function installVisits(d: VisitsDeps): Visits {
  const { doc, b, placement: P, drawing, surface } = d;
  const visits = createVisits(b);
  const button = doc.getElementById('away') as HTMLButtonElement | null;
  if (button) {
    button.addEventListener('click', () => {
      b.partner.callHome();
      // The partner side brings the pet home; without a visit it knows of, the pet comes home all the same.
      if (b.state.away !== null) visits.home(null);
    });
  }
  visits.attach({
    body: (look) =>
      buildGuestBody(
        drawing.scene,
        rigConfigOf({ colors: look.colors, look: look.look, lite: d.cfg().lite }, d.reduced()),
        drawing.renderer.simplified === true,
        (fn) => d.timers.setTimeout(fn, 0),
      ),
    widen(px) {
      surface.guest = px;
      drawing.size();
      void P.widen(px);
      surface.wake();
    },
    ghost(on) {
      drawing.canvas.style.visibility = on ? 'hidden' : '';
      surface.relayout();
      surface.renderDue();
      surface.wake();
    },
    away(on, small) {
      if (!button) return;
      if (!on) {
        button.hidden = true;
        surface.relayout();
        return;
      }
      const label = fillPlaceholders(AWAY_TEXT, d.cfg());
      const text = doc.createElement('span');
      text.textContent = label;
      button.replaceChildren(icon('visit'), ...(small ? [] : [text]));
      button.title = label;
      button.setAttribute('aria-label', label);
      button.hidden = false;
      surface.relayout();
    },
    closeMenu: d.closeMenu,
  });
  // The away button takes clicks wherever the pet is.
  const zones = P.zones;
  P.zones = () => {
    const own = zones ? zones() : [];
    if (!button || button.hidden) return own;
    const r = button.getBoundingClientRect();
    return [...own, { left: r.left, top: r.top, right: r.right, bottom: r.bottom }];
  };
  return visits;
}
