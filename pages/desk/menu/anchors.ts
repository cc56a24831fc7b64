// Where the pet menu and the play strip hang from the pet on the page, and
// the pet's zoom while the menu stands above it.
import type { PetConfig } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import { footprint } from '../placement/footprint';
import { headLine } from '../layout/headLine';
import type { PetPlacement } from '../placement/petPlacement';
import { cursorInPage } from '../placement/installPlacement';
import type { DeskSurface } from '../surface';
import type { MenuInstallDeps } from './installMenu';

export function menuAnchors(
  win: Window,
  b: Behaviour,
  placement: PetPlacement,
  cfg: () => PetConfig,
  canvas: () => HTMLCanvasElement,
  surface: DeskSurface,
): Pick<MenuInstallDeps, 'anchor' | 'stripAnchor' | 'cursorPage' | 'zoom'> {
  const head = () => headLine(cfg().look.head, cfg().look.ears);
  return {
    anchor: () => ({
      x: win.innerWidth / 2 + placement.shift,
      headY: win.innerHeight - footprint(cfg().size).ph * head() - placement.lift,
      half: canvas().offsetWidth / 2,
    }),
    stripAnchor: () => {
      const ph = footprint(cfg().size).ph;
      return {
        x: win.innerWidth / 2 + placement.shift + surface.view().shift,
        bottom: b.ui.small ? surface.view().lift + 79 : Math.round(ph * head() + placement.lift + 5),
      };
    },
    cursorPage: () => cursorInPage(placement),
    zoom: (z) => {
      surface.menuZoom = z;
      surface.relayout();
      surface.wake();
    },
  };
}
