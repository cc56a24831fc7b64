// The focus pill (`#timer`) over the pet, written after each step from the
// live state.
import type { Clock, PetConfig } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import { footprint } from '../placement/footprint';
import { headLine } from '../layout/headLine';
import type { PetPlacement } from '../placement/petPlacement';
import type { DeskSurface } from '../surface';
import { focusPillModel, focusPillPlace, type FocusPillFacts } from './focusPill';
import { focusPillView } from './focusPillView';

export function installFocusPill(doc: Document, b: Behaviour, placement: PetPlacement, cfg: () => PetConfig, clock: Clock, surface: DeskSurface): () => void {
  const win = doc.defaultView ?? window;
  const S = b.state;
  const timerEl = doc.getElementById('timer');
  const pill = timerEl ? focusPillView(timerEl) : null;
  // One record of facts and one placing function, kept across frames.
  const pillFacts: FocusPillFacts = {
    session: null,
    now: 0,
    call: false,
    dnd: false,
    away: false,
    tucked: false,
    menuOpen: false,
    bubble: false,
    small: false,
    over: false,
    picture: null,
  };
  const placePill = (width: number) =>
    focusPillPlace({
      pageWidth: win.innerWidth,
      petX: win.innerWidth / 2 + placement.shift + surface.view().shift,
      width,
      ph: footprint(cfg().size).ph,
      headLine: headLine(cfg().look.head, cfg().look.ears),
      duck: S.now.duck,
      lift: placement.lift,
      viewLift: surface.view().lift,
      small: b.ui.small,
    });
  return () => {
    if (!pill) return;
    const f = pillFacts;
    f.session = S.focus;
    f.now = clock.now();
    f.call = S.call;
    f.dnd = S.dnd;
    f.away = S.away !== null;
    f.tucked = S.tucked;
    f.menuOpen = b.ui.menuOpen;
    f.bubble = b.ui.bubble;
    f.small = b.ui.small;
    f.over = placement.over;
    f.picture = b.picture?.name ?? null;
    pill.update(focusPillModel(f), placePill);
  };
}
