// The pet canvas on the page, every frame: its transform, the bubble and the
// "away" marker over it (styles written only when the layout key changes),
// and the hit test that goes back through the same transform.
import type { PetConfig } from '../../shared';
import type { Behaviour } from '../behaviour/types';
import { awayPlacement, bubblePlacement } from '../bubble/layout';
import { footprint } from '../placement/footprint';
import type { PetPlacement } from '../placement/petPlacement';
import type { DeskSurface } from '../surface';
import { FULL_VIEW } from '../surface';
import { canvasPlacement, canvasPoint, canvasTransform, LAYOUT_KEY_SIZE, updateLayoutKey, type CanvasLayoutInput } from './canvasLayout';
import { headLine } from './headLine';

export interface CanvasLayoutDeps {
  doc: Document;
  b: Behaviour;
  placement: PetPlacement;
  cfg: () => PetConfig;
  canvas: () => HTMLCanvasElement;
  surface: DeskSurface;
  /** The body part at a point relative to the canvas centre (px), or null. */
  partAt: (x: number, y: number) => string | null;
}

export interface CanvasLayout {
  /** Writes the styles when something that moves them changed; after each step. */
  update(): void;
  /** The pet's x in the page and its canvas's vertical offset (px), where the portal is drawn; one record, refilled. */
  portalAt(): { x: number; y: number };
}

export function installCanvasLayout(d: CanvasLayoutDeps): CanvasLayout {
  const { doc, b, placement, surface } = d;
  const win = doc.defaultView ?? window;
  const S = b.state;
  // The canvas layout's key as last written; NaN writes the styles again at the next frame.
  const layoutKey = new Float64Array(LAYOUT_KEY_SIZE).fill(NaN);
  surface.relayout = () => {
    layoutKey.fill(NaN);
  };

  // Until the touch regions are projected, nothing of the pet can be hit.
  // The point goes back through the canvas's own transform (duck, the
  // small view, the menu zoom); a pet deep in the portal cannot be hit.
  placement.hit = (x, y) => {
    if (placement.noticeOnly || S.tucked) return false;
    const sinking = b.passage?.();
    if (sinking && sinking.drop > 0.25) return false;
    const ph = footprint(d.cfg().size).ph;
    const p = canvasPoint({ duck: S.now.duck, lift: placement.lift, ph, menuZoom: surface.menuZoom, view: surface.view() }, x, y);
    return d.partAt(p.x, p.y) !== null;
  };

  const bubble = doc.getElementById('bubble');
  const words = doc.getElementById('words');
  const acts = doc.getElementById('acts');
  const awayMark = doc.getElementById('away');
  // One record, refilled each frame.
  const input: CanvasLayoutInput = {
    shift: 0,
    duck: 0,
    lift: 0,
    ph: 0,
    pageWidth: 0,
    pageHeight: 0,
    bubbleTextLength: -1,
    bubbleButtons: 0,
    away: false,
    menuZoom: 1,
    view: FULL_VIEW,
  };
  const update = () => {
    const cfg = d.cfg();
    const view = surface.view();
    const fp = footprint(cfg.size, surface.guest);
    const bubbleShown = !!bubble && bubble.classList.contains('on');
    const away = !!awayMark && !awayMark.hidden;
    input.shift = placement.shift;
    input.duck = S.now.duck;
    input.lift = placement.lift;
    input.ph = fp.ph;
    input.pageWidth = win.innerWidth;
    input.pageHeight = win.innerHeight;
    input.bubbleTextLength = bubbleShown ? (words?.textContent?.length ?? 0) : -1;
    input.bubbleButtons = bubbleShown ? (acts?.childElementCount ?? 0) : 0;
    input.away = away;
    input.menuZoom = surface.menuZoom;
    input.view = view;
    if (!updateLayoutKey(input, layoutKey)) return;
    const at = canvasPlacement(input);
    d.canvas().style.transform = canvasTransform(at);
    if (bubble && bubbleShown) {
      const bp = bubblePlacement({
        pageWidth: input.pageWidth,
        pageHeight: input.pageHeight,
        shift: input.shift,
        ph: fp.ph,
        headLine: headLine(cfg.look.head, cfg.look.ears),
        duckOffset: at.duckOffset,
        lift: input.lift,
        asking: bubble.classList.contains('asking'),
        width: bubble.offsetWidth,
        height: bubble.offsetHeight,
      });
      bubble.style.left = `${bp.left}px`;
      bubble.style.bottom = `${bp.bottom}px`;
      bubble.style.setProperty('--tail', `${bp.tail}px`);
    }
    if (awayMark && away) {
      const a = awayPlacement(input.pageWidth, input.shift, view, awayMark.offsetWidth);
      awayMark.style.left = `${a.left}px`;
      awayMark.style.bottom = `${a.bottom}px`;
    }
  };
  const portal = { x: 0, y: 0 };
  const portalAt = () => {
    const v = surface.view();
    portal.x = win.innerWidth / 2 + placement.shift + v.shift;
    portal.y = Math.round(S.now.duck * footprint(d.cfg().size).ph - placement.lift) - v.lift;
    return portal;
  };
  return { update, portalAt };
}
