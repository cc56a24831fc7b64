// The desk layout on the pet page: runs the controller in the step's
// "deskLayout" stage, applies its decisions to the page (small rendering,
// the root's `data-desk` and `corner`, the canvas label) and draws the corner
// portal on its two canvases, one behind the pet's canvas and one in front.
import type { Behaviour } from '../behaviour/types';
import { closePlayStrip, type Interaction } from '../interaction/installInteraction';
import type { DeskSurface } from '../surface';
import type { PetPlacement } from '../placement/petPlacement';
import type { PetConfig } from '../../shared';
import { createDeskLayout, type DeskLayout, type LayoutKind } from './deskLayout';
import { drawPortalBack, drawPortalFront, paintPortalSprites, PORTAL_FIELD, PORTAL_PIXELS, type PortalCanvas, type PortalSprites } from './portalDraw';
import type { Side } from './sideChooser';

/** Scenes a portal may interrupt: the pet only works or rests in them. */
const PORTAL_SCENES = new Set(['', 'work', 'nest', 'cooldown', 'home']);

export interface LayoutInstallDeps {
  doc: Document;
  b: Behaviour;
  placement: PetPlacement;
  cfg: () => PetConfig;
  /** Inside the host (false in a plain browser tab). */
  host: boolean;
  canvas: () => HTMLCanvasElement;
  /** The renderer is in its simplified fallback. */
  simplified: () => boolean;
  reduced: () => boolean;
  /** The bubble, the waiting button and the play strip. */
  interaction: Interaction;
  /** The visitor's width; the canvas layout and the frame loop told of each change. */
  surface: DeskSurface;
  /** The small layout switched on or off: the canvas is sized again. */
  resized: () => void;
}

export interface PageLayout {
  readonly layout: DeskLayout;
  /** Draws or hides the portal; after each step, at the pet's x in the page and its canvas's vertical offset (px). */
  drawPortal(at: { x: number; y: number }): void;
}

export function installLayout(d: LayoutInstallDeps): PageLayout {
  const { doc, b, placement: P } = d;
  const { state: S, ui } = b;
  const root = doc.documentElement;
  const { interaction: I, surface } = d;
  const guest = () => surface.guest;
  const waitingButton = doc.getElementById('waiting');
  // The bubble or the waiting button is in use.
  const usingBubble = () => I.speech.inUse() || (!!waitingButton && waitingButton.matches(':hover, :focus-within'));
  // The waiting button shows or the bubble asks something.
  const awaitingInput = () => (!!waitingButton && !waitingButton.hidden) || I.speech.asking;
  const label = (kind: LayoutKind) =>
    kind === 'small' ? 'Bring your pet back' : d.simplified() ? 'Pomu in simplified graphics mode' : 'Tap your pet';

  const canAnimate = () =>
    !d.reduced() &&
    !P.ghost &&
    !S.call &&
    S.offer === null &&
    S.inviting === null &&
    S.act === 'idle' &&
    !S.pen &&
    guest() === 0 &&
    !ui.menuOpen &&
    !ui.stripOpen &&
    !ui.bubble &&
    PORTAL_SCENES.has(b.life.scene);

  const layout = createDeskLayout({
    S,
    P,
    cfg: d.cfg,
    host: d.host,
    now: () => b.clock.now(),
    mode: () => b.ctx.mode(),
    busy: () => b.ctx.busy(),
    grumpy: () => S.crossUntil > b.clock.now(),
    interacting: () => ui.stripOpen,
    usingControls: () => ui.menuOpen || usingBubble(),
    awaitingInput,
    settled: () => b.life.settled(),
    guestWidth: guest,
    visitor: () => guest() > 0,
    away: () => S.away !== null,
    canAnimate,
    changed(kind: LayoutKind, side: Side) {
      const small = kind === 'small';
      if (ui.small !== small) {
        ui.small = small;
        d.resized();
      }
      if (kind !== 'full') closePlayStrip(I, b);
      root.dataset['desk'] = kind;
      root.dataset['corner'] = side;
      d.canvas().setAttribute('aria-label', label(kind));
      // Styles are written again and a frame drawn.
      surface.relayout();
      surface.renderDue();
    },
  });

  b.hooks.deskLayout = (_b, dt) => {
    layout.tick(dt);
    ui.passage = layout.portal.phase !== 'none';
  };
  b.passage = () => layout.portal.pose();
  b.desk = {
    summon: (seconds) => layout.summon(seconds),
    release: () => layout.release(),
    home: () => layout.home(),
  };

  // The two portal canvases, made on the first passage.
  let back: HTMLCanvasElement | null = null;
  let front: HTMLCanvasElement | null = null;
  let shown = false;
  let sprites: PortalSprites | null = null;
  const make = () => {
    const c = doc.createElement('canvas');
    c.className = 'corner-portal';
    c.width = PORTAL_PIXELS.width;
    c.height = PORTAL_PIXELS.height;
    c.setAttribute('aria-hidden', 'true');
    return c;
  };
  const context = (c: HTMLCanvasElement) => c.getContext('2d') as unknown as PortalCanvas | null;

  const hide = () => {
    if (!shown) return;
    shown = false;
    if (back) back.hidden = true;
    if (front) front.hidden = true;
    d.canvas().style.clipPath = '';
  };

  return {
    layout,
    drawPortal(at) {
      const pose = layout.portal.pose();
      if (!pose) {
        hide();
        return;
      }
      const pet = d.canvas();
      if (!back || !front) {
        back = make();
        front = make();
        sprites = paintPortalSprites((w, h) => {
          const c = doc.createElement('canvas');
          c.width = w;
          c.height = h;
          const g = context(c);
          return g ? { g, image: c } : null;
        });
      }
      // One behind the pet's canvas, one in front, wherever the canvas is now.
      if (back.nextSibling !== pet) pet.before(back);
      if (front.previousSibling !== pet) pet.after(front);
      const k = layout.view.scale * d.cfg().size;
      const w = PORTAL_FIELD.width * k;
      const h = PORTAL_FIELD.height * k;
      for (const c of [back, front]) {
        c.hidden = false;
        c.style.width = `${w}px`;
        c.style.height = `${h}px`;
        c.style.left = `${at.x - w / 2}px`;
        // Its bottom on the pet's ground line, moved as the pet's canvas is.
        c.style.bottom = '0px';
        c.style.transform = `translateY(${at.y}px)`;
      }
      const gb = context(back);
      const gf = context(front);
      if (gb) drawPortalBack(gb, pose, sprites!);
      if (gf) drawPortalFront(gf, pose, sprites!);
      // The pet sinks through the floor of its canvas into the ring.
      pet.style.clipPath = pose.drop > 0 ? 'inset(0 0 5% 0)' : '';
      shown = true;
    },
  };
}
